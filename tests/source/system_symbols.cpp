#include "tests/source/system_symbols.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "tests/source/layer_rules.h"

namespace qvrtest {

namespace {

// A pattern of what is refused matches a demangled name: '*' stands for
// any run of characters.
bool Matches(std::string_view pattern, std::string_view name) {
  const size_t star = pattern.find('*');
  if (star == std::string_view::npos) return pattern == name;
  if (!name.starts_with(pattern.substr(0, star))) return false;
  const std::string_view rest = pattern.substr(star + 1);
  for (size_t at = star; at <= name.size(); ++at) {
    if (Matches(rest, name.substr(at))) return true;
  }
  return false;
}

bool MatchesAny(std::initializer_list<std::string_view> patterns, std::string_view name) {
  return std::any_of(patterns.begin(), patterns.end(), [&](std::string_view p) { return Matches(p, name); });
}

// A name of the short list matches a demangled name exactly, where '#'
// stands for a number (the sizes in the sanitizers' hooks, "load4",
// "stack_malloc_10"): no other run of characters, so a name on the list
// admits no other function.
bool NameMatches(std::string_view listed, std::string_view name) {
  size_t i = 0, j = 0;
  while (i < listed.size()) {
    if (listed[i] == '#') {
      const size_t digits = j;
      while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j])) != 0) ++j;
      if (j == digits) return false;
      ++i;
    } else {
      if (j >= name.size() || listed[i] != name[j]) return false;
      ++i;
      ++j;
    }
  }
  return j == name.size();
}

// What reaches the disk by a path through the C++ library: a file stream's
// open (its constructor with a name opens it too, and the file beneath it
// opens by name or takes a descriptor) and the file system library's
// operations (its paths are values). Only the platform opens the engine's
// files; the tools beside the engine write theirs this way.
bool OpensByPath(std::string_view name) {
  // Most names are none of these: the patterns below are read only for a
  // name that could be one.
  if (name.find("fstream") == std::string_view::npos && name.find("filebuf") == std::string_view::npos &&
      name.find("__basic_file") == std::string_view::npos && name.find("filesystem::") == std::string_view::npos) {
    return false;
  }
  const bool opening_constructor = Matches("std::*basic_*fstream<*>::basic_*fstream(*", name) &&
                                   !name.ends_with("fstream()") &&
                                   !name.ends_with("fstream(std::basic_ios<char, std::char_traits<char> >&&)");
  const bool file_system =
      (name.starts_with("std::filesystem::") && !name.starts_with("std::filesystem::__cxx11::path::")) ||
      name.starts_with("std::experimental::filesystem::");
  return opening_constructor || file_system ||
         MatchesAny({"std::basic_filebuf<*>::open(*", "std::*basic_*fstream<*>::open(*", "std::__basic_file<*>::open(*",
                     "std::__basic_file<*>::sys_open(*"},
                    name);
}

// The C++ library's own: names of namespace std, and what the compiler
// makes for its types (type information, tables of virtual functions,
// guards of statics).
bool OfTheCppLibrary(std::string_view name) {
  for (std::string_view made :
       {"typeinfo for ", "typeinfo name for ", "vtable for ", "VTT for ", "construction vtable for ",
        "guard variable for ", "non-virtual thunk to ", "virtual thunk to "}) {
    if (name.starts_with(made)) name.remove_prefix(made.size());
  }
  return name.starts_with("std::");
}

// What the engine may take from outside the project besides the C++
// library's own (less OpensByPath): a row a kind, with its names separated
// by "; ". A name is exact ('#' a number); a function of the system that is
// not here is refused, whatever its name begins with.
struct AllowedKind {
  const char* what;
  const char* names;
};
const AllowedKind kEngineMayUse[] = {
    {"the compiler's and linker's runtime beneath the C++ library: allocation, exceptions, type information, statics, "
     "128-bit and complex arithmetic, the processor's features for the intrinsics",
     "operator new(unsigned long); operator new[](unsigned long); operator new(unsigned long, std::nothrow_t const&); "
     "operator new[](unsigned long, std::nothrow_t const&); operator new(unsigned long, std::align_val_t); "
     "operator new[](unsigned long, std::align_val_t); operator delete(void*); operator delete[](void*); "
     "operator delete(void*, unsigned long); operator delete[](void*, unsigned long); "
     "operator delete(void*, std::nothrow_t const&); operator delete[](void*, std::nothrow_t const&); "
     "operator delete(void*, std::align_val_t); operator delete[](void*, std::align_val_t); "
     "operator delete(void*, unsigned long, std::align_val_t); operator delete[](void*, unsigned long, "
     "std::align_val_t); "
     "__cxa_atexit; __cxa_thread_atexit; __cxa_guard_acquire; __cxa_guard_release; __cxa_guard_abort; "
     "__cxa_pure_virtual; __cxa_deleted_virtual; __cxa_begin_catch; __cxa_end_catch; __cxa_rethrow; "
     "__cxa_allocate_exception; __cxa_free_exception; __cxa_throw; __cxa_call_unexpected; __cxa_bad_cast; "
     "__cxa_bad_typeid; __cxa_get_exception_ptr; __cxa_throw_bad_array_new_length; __cxa_init_primary_exception; "
     "__gxx_personality_v0; __gcc_personality_v0; _Unwind_Resume; __dynamic_cast; "
     "vtable for __cxxabiv1::__class_type_info; vtable for __cxxabiv1::__si_class_type_info; "
     "vtable for __cxxabiv1::__vmi_class_type_info; vtable for __cxxabiv1::__pointer_type_info; "
     "vtable for __cxxabiv1::__function_type_info; vtable for __cxxabiv1::__enum_type_info; "
     "vtable for __cxxabiv1::__fundamental_type_info; typeinfo for __cxxabiv1::__forced_unwind; typeinfo for int; "
     "typeinfo for unsigned int; "
     "typeinfo for char; typeinfo for char const*; typeinfo for bool; typeinfo for float; typeinfo for double; "
     "typeinfo for long; typeinfo for unsigned long; typeinfo for void*; typeinfo for void const*; "
     "__dso_handle; _GLOBAL_OFFSET_TABLE_; __tls_get_addr; __cpu_model; __cpu_indicator_init; "
     "__divti3; __udivti3; __modti3; __umodti3; __muldc3; __mulsc3; __popcountdi2; __libc_single_threaded; "
     "__once_proxy; __errno_location; __stack_chk_fail"},
    // The sanitizers' hooks the compiler puts into every function. Their
    // interfaces for a program's own calls (where to write a report, a
    // descriptor to write it to) are left out.
    {"AddressSanitizer's instrumentation",
     "__asan_init; __asan_version_mismatch_check_v#; __asan_report_load#; __asan_report_store#; "
     "__asan_report_load_n; __asan_report_store_n; __asan_report_exp_load#; __asan_report_exp_store#; "
     "__asan_load#; __asan_store#; __asan_loadN; __asan_storeN; __asan_stack_malloc_#; __asan_stack_free_#; "
     "__asan_option_detect_stack_use_after_return; __asan_shadow_memory_dynamic_address; __asan_handle_no_return; "
     "__asan_memcpy; __asan_memmove; __asan_memset; __asan_alloca_poison; __asan_allocas_unpoison; "
     "__asan_set_shadow_00; __asan_set_shadow_f1; __asan_set_shadow_f2; __asan_set_shadow_f3; "
     "__asan_set_shadow_f5; __asan_set_shadow_f8; __asan_poison_stack_memory; __asan_unpoison_stack_memory; "
     "__asan_register_globals; __asan_unregister_globals; __asan_register_elf_globals; "
     "__asan_unregister_elf_globals; __asan_register_image_globals; __asan_unregister_image_globals; "
     "__asan_before_dynamic_init; __asan_after_dynamic_init; __asan_poison_cxx_array_cookie; "
     "__asan_load_cxx_array_cookie; __asan_globals_registered"},
    {"UndefinedBehaviorSanitizer's checks",
     "__ubsan_handle_add_overflow_abort; __ubsan_handle_sub_overflow_abort; __ubsan_handle_mul_overflow_abort; "
     "__ubsan_handle_negate_overflow_abort; __ubsan_handle_divrem_overflow_abort; "
     "__ubsan_handle_shift_out_of_bounds_abort; __ubsan_handle_out_of_bounds_abort; "
     "__ubsan_handle_builtin_unreachable; __ubsan_handle_missing_return; "
     "__ubsan_handle_vla_bound_not_positive_abort; __ubsan_handle_float_cast_overflow_abort; "
     "__ubsan_handle_load_invalid_value_abort; __ubsan_handle_invalid_builtin_abort; "
     "__ubsan_handle_function_type_mismatch_v1_abort; __ubsan_handle_nonnull_return_v1_abort; "
     "__ubsan_handle_nullability_return_v1_abort; __ubsan_handle_nonnull_arg_abort; "
     "__ubsan_handle_nullability_arg_abort; __ubsan_handle_pointer_overflow_abort; "
     "__ubsan_handle_type_mismatch_v1_abort; __ubsan_handle_alignment_assumption_abort; "
     "__ubsan_handle_implicit_conversion_abort; __ubsan_handle_dynamic_type_cache_miss_abort; "
     "__ubsan_handle_cfi_check_fail_abort; __ubsan_vptr_type_cache"},
    {"ThreadSanitizer's instrumentation (scripts/tsan.sh's build)",
     "__tsan_init; __tsan_func_entry; __tsan_func_exit; __tsan_read#; __tsan_write#; __tsan_unaligned_read#; "
     "__tsan_unaligned_write#; __tsan_read_range; __tsan_write_range; __tsan_vptr_read; __tsan_vptr_update; "
     "__tsan_ignore_thread_begin; __tsan_ignore_thread_end; __tsan_atomic#_load; __tsan_atomic#_store; "
     "__tsan_atomic#_exchange; __tsan_atomic#_fetch_add; __tsan_atomic#_fetch_sub; __tsan_atomic#_fetch_and; "
     "__tsan_atomic#_fetch_or; __tsan_atomic#_fetch_xor; __tsan_atomic#_fetch_nand; "
     "__tsan_atomic#_compare_exchange_strong; __tsan_atomic#_compare_exchange_weak; "
     "__tsan_atomic#_compare_exchange_val; __tsan_atomic_thread_fence; __tsan_atomic_signal_fence; "
     "__tsan_memcpy; __tsan_memmove; __tsan_memset; __tsan_external_read; __tsan_external_write"},
    {"libFuzzer's coverage hooks (the engine's libraries in the sanitizer build)",
     "__sanitizer_cov_trace_pc_guard; __sanitizer_cov_trace_pc_indir; __sanitizer_cov_trace_cmp#; "
     "__sanitizer_cov_trace_const_cmp#; __sanitizer_cov_trace_switch; __sanitizer_cov_trace_div#; "
     "__sanitizer_cov_trace_gep; __sanitizer_cov_8bit_counters_init; __sanitizer_cov_bool_flag_init; "
     "__sanitizer_cov_pcs_init; __start___sancov_cntrs; __stop___sancov_cntrs; __start___sancov_pcs; "
     "__stop___sancov_pcs; __start___sancov_bools; __stop___sancov_bools; __start___sancov_guards; "
     "__stop___sancov_guards; __sancov_lowest_stack"},
    {"memory and text in memory",
     "malloc; calloc; realloc; free; aligned_alloc; posix_memalign; memcpy; memmove; memset; memcmp; memchr; "
     "memrchr; memmem; bcmp; strlen; strnlen; strcmp; strncmp; strcpy; strncpy; strcat; strncat; strchr; strrchr; "
     "strstr; strspn; strcspn; strpbrk; strtol; strtoul; strtoll; strtoull; strtod; strtof; strtold; "
     "snprintf; vsnprintf; sprintf; vsprintf; sscanf; __isoc99_sscanf; atoi; atol; atoll; atof; abs; labs; llabs; "
     "div; ldiv; qsort; bsearch; isalnum; isalpha; isdigit; isspace; isxdigit; isprint; tolower; toupper; "
     "__ctype_b_loc; __ctype_tolower_loc; __ctype_toupper_loc"},
    {"a mistake of the calling code ends the program (assert)", "__assert_fail; abort"},
    {"the standard streams, already open (the engine's log)",
     "stderr; stdout; fprintf; vfprintf; printf; fputs; fputc; puts; putchar; fwrite; fflush"},
    {"threads and their waits, beneath std::thread and std::mutex",
     "pthread_mutex_lock; pthread_mutex_unlock; pthread_mutex_trylock; pthread_mutex_init; pthread_mutex_destroy; "
     "pthread_mutex_clocklock; pthread_mutex_timedlock; pthread_cond_wait; pthread_cond_timedwait; "
     "pthread_cond_clockwait; pthread_cond_signal; pthread_cond_broadcast; pthread_cond_destroy; "
     "pthread_once; pthread_self; pthread_equal; nanosleep; sched_yield"},
    {"the math library",
     "sin; sinf; cos; cosf; sincos; sincosf; tan; tanf; asin; asinf; acos; acosf; atan; atanf; atan2; atan2f; "
     "sinh; sinhf; cosh; coshf; tanh; tanhf; sqrt; sqrtf; cbrt; cbrtf; hypot; hypotf; pow; powf; exp; expf; exp2; "
     "exp2f; expm1; expm1f; log; logf; log2; log2f; log10; log10f; log1p; log1pf; floor; floorf; ceil; ceilf; "
     "trunc; truncf; round; roundf; lround; lroundf; llround; llroundf; lrint; lrintf; llrint; llrintf; rint; "
     "rintf; nearbyint; nearbyintf; fmod; fmodf; remainder; remainderf; modf; modff; fabs; fabsf; frexp; frexpf; "
     "ldexp; ldexpf; fmin; fminf; fmax; fmaxf; copysign; copysignf"},
    {"libjpeg's error exit, which leaves with longjmp", "_setjmp; setjmp; longjmp; __longjmp_chk"},
    // Each function of them the engine calls, by name: a library made for a
    // field also reads and writes files by name and fetches from the
    // network, which are the platform's to do.
    {"zlib: the archives' and pictures' compressed data",
     "deflate; deflateEnd; deflateInit_; deflateInit2_; deflateReset; deflateBound; inflate; inflateEnd; "
     "inflateInit_; inflateInit2_; inflateReset; compress; compress2; compressBound; uncompress; uncompress2; "
     "crc32; adler32; zlibVersion"},
    {"libxml2: startup.xml, setup.xml and the other XML files, read from and written to memory",
     "xmlInitParser; xmlNewParserCtxt; xmlFreeParserCtxt; xmlCtxtReadMemory; xmlCtxtGetLastError; xmlReadMemory; "
     "xmlGetLastError; xmlResetLastError; xmlSetStructuredErrorFunc; xmlSetGenericErrorFunc; xmlAddEncodingAlias; "
     "xmlNewDoc; xmlFreeDoc; xmlNewDocNode; xmlNewNode; xmlNewChild; xmlNewTextChild; xmlNewProp; xmlSetProp; "
     "xmlGetProp; xmlHasProp; xmlDocSetRootElement; xmlDocGetRootElement; xmlNodeListGetString; "
     "xmlNodeGetContent; xmlAddChild; xmlStrcmp; xmlStrEqual; xmlFree; xmlDocDumpFormatMemoryEnc; "
     "xmlDocDumpFormatMemory; xmlDocDumpMemory; xmlDocDumpMemoryEnc"},
    {"libjpeg and libpng: the JPEG and PNG pictures, from memory",
     "jpeg_std_error; jpeg_CreateDecompress; jpeg_CreateCompress; jpeg_destroy_decompress; jpeg_destroy_compress; "
     "jpeg_read_header; jpeg_start_decompress; jpeg_read_scanlines; jpeg_finish_decompress; "
     "jpeg_calc_output_dimensions; jpeg_resync_to_restart; jpeg_set_defaults; jpeg_set_quality; "
     "jpeg_start_compress; jpeg_write_scanlines; jpeg_finish_compress; jpeg_mem_src; jpeg_mem_dest; "
     "png_create_read_struct; png_create_write_struct; png_create_info_struct; png_destroy_read_struct; "
     "png_destroy_write_struct; png_set_read_fn; png_set_write_fn; png_read_info; png_read_update_info; "
     "png_read_image; png_read_row; png_read_rows; png_read_end; png_get_IHDR; png_get_valid; png_get_rowbytes; "
     "png_get_image_width; png_get_image_height; png_get_bit_depth; png_get_color_type; png_get_channels; "
     "png_get_io_ptr; png_set_expand; png_set_strip_16; png_set_palette_to_rgb; png_set_tRNS_to_alpha; "
     "png_set_gray_to_rgb; png_set_expand_gray_1_2_4_to_8; png_set_filler; png_set_add_alpha; png_set_bgr; "
     "png_set_packing; png_set_interlace_handling; png_set_IHDR; png_write_info; png_write_image; png_write_row; "
     "png_write_end; png_error; png_warning; png_set_longjmp_fn; png_longjmp; png_set_error_fn; "
     "png_get_error_ptr; png_set_sig_bytes; png_sig_cmp; png_set_user_limits; png_set_chunk_malloc_max"},
    {"Ogg Vorbis: the sounds, decoded from the engine's streams (and, by the authoring tools, encoded)",
     "ov_open_callbacks; ov_test_callbacks; ov_clear; ov_info; ov_comment; ov_read; ov_read_float; ov_pcm_total; "
     "ov_pcm_seek; ov_pcm_seek_page; ov_pcm_tell; ov_time_total; ov_raw_seek; ov_seekable; ov_streams; "
     "vorbis_info_init; vorbis_info_clear; vorbis_comment_init; vorbis_comment_clear; vorbis_comment_add_tag; "
     "vorbis_encode_init_vbr; vorbis_encode_init; vorbis_analysis_init; vorbis_analysis_headerout; "
     "vorbis_analysis_buffer; vorbis_analysis_wrote; vorbis_analysis_blockout; vorbis_analysis; "
     "vorbis_bitrate_addblock; vorbis_bitrate_flushpacket; vorbis_block_init; vorbis_block_clear; "
     "vorbis_dsp_clear; ogg_stream_init; ogg_stream_clear; ogg_stream_packetin; ogg_stream_pageout; "
     "ogg_stream_flush; ogg_page_eos"},
};

bool EngineMayUse(std::string_view name) {
  for (const AllowedKind& kind : kEngineMayUse) {
    std::string_view names = kind.names;
    while (!names.empty()) {
      const size_t end = names.find("; ");
      if (NameMatches(names.substr(0, end), name)) return true;
      names = end == std::string_view::npos ? std::string_view() : names.substr(end + 2);
    }
  }
  return false;
}

// What the tools beside the engine use besides: the files they write by
// path, and the ends of a program.
bool ToolMayUse(std::string_view name) {
  return OpensByPath(name) || MatchesAny({"exit", "atexit", "setenv", "std::random_device::*"}, name);
}

// The system's and the platform's libraries' functions that reach a file by
// a path string they are given, exact names: open, make, look at, change,
// list, load or watch it, or hand it to another program. The forms beneath a
// folder's descriptor (openat, fstatat, mkdirat, ...) are not here: a name
// they take is no path. The C++ library's are OpensByPath's.
constexpr std::string_view kReachesAFileByPath =
    "open; open64; creat; creat64; fopen; fopen64; freopen; freopen64; truncate; truncate64; mkfifo; mknod; "
    "mkstemp; mkstemp64; mkostemp; mkdtemp; stat; stat64; lstat; lstat64; __xstat; __xstat64; __lxstat; "
    "__lxstat64; statfs; statfs64; statvfs; statvfs64; access; euidaccess; eaccess; realpath; "
    "canonicalize_file_name; readlink; pathconf; getxattr; lgetxattr; listxattr; setxattr; removexattr; unlink; "
    "remove; rename; mkdir; rmdir; chmod; chown; lchown; utime; utimes; lutimes; link; symlink; chdir; opendir; "
    "scandir; scandir64; glob; glob64; nftw; nftw64; ftw; inotify_add_watch; execv; execve; execvp; execvpe; "
    "execl; execlp; execle; posix_spawn; posix_spawnp; system; popen; dlopen; dlmopen; "
    "SDL_RWFromFile; SDL_LoadObject; SDL_LoadFile; SDL_OpenURL; FT_New_Face; FT_Attach_File; "
    "FcConfigAppFontAddFile; FcConfigAppFontAddDir; FcFreeTypeQuery; FcFileScan; FcDirScan; FcConfigParseAndLoad; "
    "avformat_open_input; avio_open; avio_open2; ImGui::LoadIniSettingsFromDisk(char const*); "
    "ImGui::SaveIniSettingsToDisk(char const*)";

std::string LayerList(const std::set<std::string>& layers) {
  std::string list;
  for (const std::string& layer : layers) list += (list.empty() ? "" : ", ") + layer + "/";
  return list;
}

}  // namespace

bool SymbolUserOf(const std::string& folder, SymbolUser* user) {
  const std::string top = folder.substr(0, folder.find('/'));
  if (top == "platform" || top == "tests" || top == "bench") return false;
  *user = top == "authoring" || top == "demo" || top == "fuzz" ? SymbolUser::kTool : SymbolUser::kEngine;
  return true;
}

const std::vector<ByPathAllowance>& ByPathAllowances() {
  // The player's own files; platform/os/by_path_files.h says the same. A
  // function that reaches a file by a path string it is given calls by path
  // without a row here: its own callers answer for the path.
  static const std::vector<ByPathAllowance> kAllowances = {
      {"core/system_report.cpp", "the system report, written where the player chose in the settings sheet"},
      {"core/save_folder_choice.cpp",
       "ChooseSaveFolder: qvr's root of save folders, made by its exact path with its parents "
       "(MakeFolderWithParents) at start"},
      {"core/save_folder_place.cpp",
       "MakeSaveFolder: qvr's root of save folders, or the save folder the player chose, made by its exact path with "
       "its parents (MakeFolderWithParents); the game's part of it is made beneath"},
      {"core/main_menu.cpp",
       "the save folder and its info.txt, handed to the desktop's opener at the player's command"},
      {"core/sys_info.cpp", "the machine's firmware texts, read from the system's folder of them (kDefaultDmiRoot)"},
      {"task/wallpaper_worker.cpp",
       "the copy of a wallpaper, written where the player chose in the save dialog, that place's read-only bits, "
       "and the copy shown as the wallpaper (SetDesktopWallpaper)"},
  };
  return kAllowances;
}

const std::vector<OutsideByPath>& PlatformFunctionsOutsideByPath() {
  static const char kQuery[] =
      "a query of the engine's own folders that reads no file: whether a name is there, what it is "
      "(platform/os/fs_info.h)";
  static const char kBeneath[] =
      "opens the folder it is given, one the engine keeps, by its path, and the name a game gives beneath it";
  static const char kCase[] =
      "the letter-case matching of a path the engine builds, which lists the folders on its way "
      "(platform/os/fs_path.h)";
  static const char kRegistry[] = "a key and a value's name of the registry, a file qvr keeps in the home";
  static const char kOnPath[] = "a program of the desktop by its name, looked for in the folders of PATH";
  static const char kService[] = "a service's name; its socket is a file of the user's runtime folder";
  static const std::vector<OutsideByPath> kFunctions = {
      {"pf::GetPathKind", kQuery},
      {"pf::NameExists", kQuery},
      {"pf::FolderModeAllowsWrite", kQuery},
      {"pf::IsSameFile", kQuery},
      {"pf::GetDiskSpace", kQuery},
      {"pf::GoBeneath", kBeneath},
      {"pf::MakeFolderBeneath", kBeneath},
      {"pf::SearchFolderBeneath", kBeneath},
      {"pf::SetFileAttributesBeneath", kBeneath},
      {"pf::WriteWholeFileBeneath", kBeneath},
      {"pf::SetDesktopWallpaperBeneath", kBeneath},
      {"pf::ShellOpenBeneath", kBeneath},
      {"pf::ResolveConfinedBelow", kBeneath},
      {"pf::ResolveConfinedPath", kBeneath},
      {"pf::ResolveGamePath", kCase},
      {"pf::ResolveCaseInsensitive", kCase},
      {"pf::WriteRegistryValue", kRegistry},
      {"pf::WriteRegistryString", kRegistry},
      {"pf::WriteRegistryDword", kRegistry},
      {"pf::ReadRegistryValue", kRegistry},
      {"pf::ReadRegistryString", kRegistry},
      {"pf::ReadRegistryDword", kRegistry},
      {"pf::ShellOpenAddress", "a web or mail address, handed to the desktop's opener"},
      {"pf::IsProgramOnPath", kOnPath},
      {"pf::StartProgram", kOnPath},
      {"pf::NamedMutex::NamedMutex", "a lock's name, made a file in the user's runtime folder"},
      {"pf::DdeSocketClient::Connect", kService},
      {"pf::DdeSocketServer::Start", kService},
  };
  return kFunctions;
}

bool IsByPathFunction(const std::string& symbol) {
  return symbol.starts_with("pf::by_path::") || symbol.starts_with("qn::by_path::");
}

bool SystemReachesAFileByPath(const std::string& symbol) {
  static const std::set<std::string, std::less<>> kNames = [] {
    std::set<std::string, std::less<>> names;
    for (std::string_view list = kReachesAFileByPath; !list.empty();) {
      const size_t end = list.find("; ");
      names.emplace(list.substr(0, end));
      list = end == std::string_view::npos ? std::string_view() : list.substr(end + 2);
    }
    return names;
  }();
  return kNames.count(symbol) != 0 || (symbol.starts_with("std::") && OpensByPath(symbol));
}

bool TakesAText(const std::string& function) {
  // The parameters are within the last parentheses at the top level.
  const size_t close = function.rfind(')');
  if (close == std::string::npos) return false;
  int depth = 0;
  size_t open = close;
  for (size_t i = close + 1; i-- > 0;) {
    if (function[i] == ')') ++depth;
    if (function[i] == '(' && --depth == 0) {
      open = i;
      break;
    }
  }
  if (open == close) return false;
  std::vector<std::string> parameters(1);
  depth = 0;
  for (size_t i = open + 1; i < close; ++i) {
    const char c = function[i];
    if (c == '<' || c == '(' || c == '[') ++depth;
    if (c == '>' || c == ')' || c == ']') --depth;
    if (c == ',' && depth == 0) {
      parameters.emplace_back();
    } else if (c != ' ' || !parameters.back().empty()) {
      parameters.back() += c;
    }
  }
  return std::any_of(parameters.begin(), parameters.end(), [](const std::string& p) {
    const bool text =
        p.find("basic_string<char,") != std::string::npos || p.find("basic_string_view<char,") != std::string::npos ||
        p.find("filesystem::__cxx11::path") != std::string::npos || p.find("filesystem::path") != std::string::npos;
    const bool written = p.ends_with("&") && !p.ends_with("const&") && !p.ends_with("&&");
    if (text) return !written;
    // A C string, alone or in a container ("std::vector<char const*>");
    // "unsigned char const*" is bytes.
    const size_t at = p.find("char const*");
    if (at == std::string::npos) return false;
    const size_t before = p.find_last_not_of(' ', at == 0 ? 0 : at - 1);
    return at == 0 || (before != std::string::npos && (p[before] == '<' || p[before] == ',') && p[at - 1] != 'd');
  });
}

std::string ByPathFault(SymbolUser user, const std::vector<std::string>& places,
                        const std::vector<std::string>& unplaced_sources) {
  if (user == SymbolUser::kTool) {
    return "reaches a file by a path string through the engine or the platform, which the tools beside the engine "
           "never do";
  }
  const auto allowed = [](const std::string& file) {
    return std::any_of(ByPathAllowances().begin(), ByPathAllowances().end(),
                       [&](const ByPathAllowance& a) { return file == a.source; });
  };
  if (!unplaced_sources.empty() && !std::all_of(unplaced_sources.begin(), unplaced_sources.end(), allowed)) {
    // One source (a generated one, say) is named as the place itself: there
    // is no batch to tell apart.
    if (unplaced_sources.size() == 1) {
      return "reaches a file by a path string in " + unplaced_sources[0] + ", which is no source of ByPathAllowances";
    }
    std::string sources;
    for (const std::string& source : unplaced_sources) sources += (sources.empty() ? "" : ", ") + source;
    return "reaches a file by a path string, and without line tables the check cannot tell which of the batch's "
           "sources calls it (" +
           sources +
           "): only a source of ByPathAllowances may, so build one source a translation unit or with line "
           "tables";
  }
  std::string refused;
  for (const std::string& place : places) {
    if (!allowed(place.substr(0, place.rfind(':')))) refused += (refused.empty() ? "" : ", ") + place;
  }
  if (refused.empty()) return "";
  return "reaches a file by a path string at " + refused + ", which is no source of ByPathAllowances";
}

std::string SystemSymbolFault(const std::string& symbol, SymbolUser user) {
  if (user == SymbolUser::kTool && ToolMayUse(symbol)) return "";
  if (OpensByPath(symbol)) return "reaches a file by a path through the C++ library; the engine's files go through pf";
  if (OfTheCppLibrary(symbol) || EngineMayUse(symbol)) return "";
  return "is the system's work, which the engine reaches only through pf (or a name missing from the short list of "
         "tests/source/system_symbols.cpp, which a library made for a field joins with its reason)";
}

namespace {

bool MayUseLayer(const std::string& from, const std::string& to) {
  if (from == to) return true;
  const auto uses = AllowedUses().find(from);
  return uses != AllowedUses().end() && uses->second.count(to) != 0;
}

bool IsPlatformLayer(const std::string& layer) { return layer.starts_with("platform"); }

// A function's qualified name, without its parameters, what follows them
// and the tags of its library's version: "pf::NameExists" of
// "pf::NameExists(std::...)", "pf::Name" of "pf::Name[abi:cxx11](...)".
std::string QualifiedName(const std::string& function) {
  std::string name = function;
  const size_t close = name.rfind(')');
  int depth = 0;
  for (size_t i = close == std::string::npos ? 0 : close + 1; i-- > 0;) {
    if (name[i] == ')') ++depth;
    if (name[i] == '(' && --depth == 0) {
      name.resize(i);
      break;
    }
  }
  for (size_t tag = name.find("[abi:"); tag != std::string::npos; tag = name.find("[abi:", tag)) {
    name.erase(tag, name.find(']', tag) - tag + 1);
  }
  return name;
}

bool IsOutsideByPath(const std::string& function) {
  const std::string name = QualifiedName(function);
  return std::any_of(PlatformFunctionsOutsideByPath().begin(), PlatformFunctionsOutsideByPath().end(),
                     [&](const OutsideByPath& f) { return name == f.function; });
}

// A lambda's code is its function's: "f(char const*)::$_0::operator()()
// const" of clang's objects and "f(char const*)::'lambda'()::operator()()
// const" of g++'s (as llvm-objdump names them; c++filt writes
// "{lambda()#1}") are f's.
std::string EnclosingFunction(const std::string& name) {
  int depth = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '<') ++depth;
    if (c == '>' && (i == 0 || name[i - 1] != '-')) --depth;
    if (depth == 0 && c == ':' && i > 0 && name[i - 1] == ')' && name.compare(i, 2, "::") == 0 &&
        (name.compare(i + 2, 2, "$_") == 0 || name.compare(i + 2, 8, "{lambda(") == 0 ||
         name.compare(i + 2, 7, "'lambda") == 0)) {
      return name.substr(0, i);
    }
  }
  return name;
}

// The links the check takes definitions from: every program, module and
// library probe of a folder outside tests/ and bench/ (theirs link the
// tests' own stand-ins), by the objects each takes: its own and every
// member of each archive on its line.
struct ProjectLinks {
  std::vector<std::string> names;                       // each link's target
  std::map<std::string, std::vector<size_t>> taken_by;  // object path -> the links that take it
};

ProjectLinks ReadProjectLinks(const BuildRecords& records) {
  ProjectLinks links;
  for (const BuiltProgram& program : records.programs) {
    const std::string layer = LayerOf(program.folder + "/");
    if (layer == "tests" || layer == "bench") continue;
    const size_t index = links.names.size();
    links.names.push_back(program.target);
    std::set<std::string> taken;
    const auto take = [&](const std::string& item) {
      const std::string below = PathBelow(item, records.build_root);
      const std::string path = below.empty() ? item : below;
      if (records.objects.count(path) != 0) {
        taken.insert(path);
      } else if (const BuiltLibrary* library = records.LibraryByArchive(path)) {
        taken.insert(library->members.begin(), library->members.end());
      }
    };
    for (const std::string& object : program.objects) take(object);
    for (const std::string& item : program.link_items) take(item);
    for (const std::string& object : taken) links.taken_by[object].push_back(index);
  }
  return links;
}

struct Definer {
  const BuiltObject* object;
  std::string layer;
  bool weak;
};

// What the check reads of one object.
struct ObjectWork {
  const BuiltObject* object = nullptr;
  std::string file;  // absolute
  std::string layer;
  bool judged = false;   // of a folder outside those that may use the system
  bool context = false;  // read, not judged
  SymbolUser user = SymbolUser::kEngine;
  std::vector<std::string> undefined;
  std::set<std::string> defined;  // its global definitions, strong and weak
  std::vector<std::string> weak;  // those of them that are weak
  bool read = false;
  ObjectCode code;
  std::map<std::string, std::string> by_path;  // its functions that reach a file by path -> through what
};

}  // namespace

SymbolCheck CheckObjectSymbols(const BuildRecords& records, const std::vector<const BuiltObject*>& objects,
                               const std::vector<const BuiltObject*>& context) {
  SymbolCheck check;
  std::string* error = &check.error;
  const ProjectLinks links = ReadProjectLinks(records);
  // Every object's symbols, read with one run of nm each way.
  std::vector<ObjectWork> works;
  std::map<std::string, size_t> by_file;
  for (const std::vector<const BuiltObject*>* list : {&objects, &context}) {
    for (const BuiltObject* object : *list) {
      // A precompiled header is a compile's output too, and no object.
      if (!object->path.ends_with(".o")) continue;
      ObjectWork work;
      work.object = object;
      work.file = AbsolutePath(object->path, records.build_root);
      work.layer = LayerOf(object->folder + "/");
      work.judged = SymbolUserOf(object->folder, &work.user);
      work.context = list == &context;
      by_file[work.file] = works.size();
      works.push_back(std::move(work));
    }
  }
  std::vector<std::string> defining, reading;
  for (const ObjectWork& work : works) {
    if (links.taken_by.count(work.object->path) != 0 || work.judged || IsPlatformLayer(work.layer)) {
      defining.push_back(work.file);
    }
    if (work.judged || IsPlatformLayer(work.layer)) reading.push_back(work.file);
  }
  std::map<std::string, std::vector<Definer>> definitions;
  std::set<std::string> unlinked;  // defined only by objects no link takes
  for (const FileSymbol& symbol : ReadDefinedSymbols(defining, error)) {
    ObjectWork& work = works[by_file.at(symbol.file)];
    work.defined.insert(symbol.name);
    const bool weak = IsWeakDefinition(symbol.kind);
    if (weak) work.weak.push_back(symbol.name);
    if (links.taken_by.count(work.object->path) != 0) {
      definitions[symbol.name].push_back({work.object, work.layer, weak});
    } else {
      unlinked.insert(symbol.name);
    }
  }
  for (const FileSymbol& symbol : ReadUndefinedSymbols(reading, error))
    works[by_file.at(symbol.file)].undefined.push_back(symbol.name);

  // The definitions each link of the object takes for a symbol: a strong one
  // before a weak one. `refused` gets the layers `from` may not use, each
  // with a link that takes it; `unresolved` a link that takes none.
  const auto resolve = [&](const ObjectWork& work, const std::string& symbol,
                           std::map<std::string, std::string>* refused, std::string* unresolved) {
    const auto found = definitions.find(symbol);
    if (found == definitions.end()) {
      *unresolved = "every link";
      return;
    }
    const auto taken = links.taken_by.find(work.object->path);
    const auto in_link = [&](const Definer& d, size_t link) {
      const auto by = links.taken_by.find(d.object->path);
      return by != links.taken_by.end() && std::find(by->second.begin(), by->second.end(), link) != by->second.end();
    };
    const auto choose = [&](const std::function<bool(const Definer&)>& linked, const std::string& link_name) {
      std::vector<const Definer*> chosen;
      for (bool weak : {false, true}) {
        for (const Definer& d : found->second) {
          if (d.weak == weak && d.object != work.object && linked(d)) chosen.push_back(&d);
        }
        if (!chosen.empty()) break;
      }
      if (chosen.empty() && unresolved->empty()) *unresolved = link_name;
      for (const Definer* d : chosen) {
        if (!MayUseLayer(work.layer, d->layer)) refused->emplace(d->layer, link_name);
      }
    };
    if (taken == links.taken_by.end()) {
      // An object no link takes: every definition the links take.
      choose([](const Definer&) { return true; }, "any link");
      return;
    }
    for (size_t link : taken->second) choose([&](const Definer& d) { return in_link(d, link); }, links.names[link]);
  };

  // Which functions reach a file by a path string: read the code of every
  // object that calls one, until no more are found.
  std::set<std::string> derived;
  std::map<std::string, bool> given_a_path;  // whether a function could be given its path, asked once each
  const auto may_be_given_a_path = [&](const std::string& function) {
    const auto known = given_a_path.find(function);
    if (known != given_a_path.end()) return known->second;
    return given_a_path[function] = TakesAText(function) && !IsOutsideByPath(function);
  };
  const auto by_path = [&](const ObjectWork& work, const std::string& symbol) {
    return IsByPathFunction(symbol) || derived.count(symbol) != 0 || work.by_path.count(symbol) != 0 ||
           (IsPlatformLayer(work.layer) && SystemReachesAFileByPath(symbol));
  };
  for (bool grew = true; grew;) {
    grew = false;
    for (ObjectWork& work : works) {
      if (work.read || !(IsPlatformLayer(work.layer) || (work.judged && work.user == SymbolUser::kEngine))) continue;
      if (std::none_of(work.undefined.begin(), work.undefined.end(),
                       [&](const std::string& s) { return by_path(work, s); })) {
        continue;
      }
      // The places of the calls are read only where they are judged.
      work.code = ReadObjectCode(work.file, records.build_root, records.source_root, work.judged && !work.context);
      if (!work.code.error.empty()) *error += work.code.error + "\n";
      // Only a function can reach a file: of the project (a template the
      // object made of the C++ library's too), of the object, or the
      // system's that does; the rest (the sanitizers' hooks, the C++
      // library's own) is left out.
      const std::set<std::string> own(work.code.functions.begin(), work.code.functions.end());
      std::erase_if(work.code.references, [&](const CodeReference& reference) {
        return definitions.count(reference.symbol) == 0 && own.count(reference.symbol) == 0 &&
               !IsByPathFunction(reference.symbol) && !SystemReachesAFileByPath(reference.symbol);
      });
      for (CodeReference& reference : work.code.references) reference.function = EnclosingFunction(reference.function);
      work.read = true;
    }
    for (ObjectWork& work : works) {
      if (!work.read) continue;
      for (bool more = true; more;) {
        more = false;
        for (const CodeReference& reference : work.code.references) {
          if (work.by_path.count(reference.function) != 0 || !by_path(work, reference.symbol)) continue;
          if (IsByPathFunction(reference.function) || may_be_given_a_path(reference.function)) {
            work.by_path[reference.function] = reference.symbol;
            more = true;
          }
        }
      }
      for (const auto& [function, through] : work.by_path) {
        if (work.defined.count(function) != 0 && derived.insert(function).second) grew = true;
      }
    }
  }

  std::vector<std::string>& faults = check.faults;
  const auto in_tree = [&](const std::string& place) {
    const std::string below = PathBelow(place, records.source_root);
    return below.empty() ? place : below;
  };
  const auto named = [](const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& item : list) text += " " + item;
    return text;
  };
  const auto through = [&](const std::string& symbol) {
    if (IsByPathFunction(symbol)) return std::string();
    for (const ObjectWork& work : works) {
      const auto found = work.by_path.find(symbol);
      if (found != work.by_path.end() && work.defined.count(symbol) != 0) {
        return " (which reaches a file by a path string it is given, through " + found->second + ")";
      }
    }
    return std::string();
  };
  for (ObjectWork& work : works) {
    const BuiltObject& object = *work.object;
    if (work.context) continue;
    if (IsPlatformLayer(work.layer)) {
      for (const auto& [function, how] : work.by_path) {
        if (function.starts_with("pf::by_path::") || work.defined.count(function) == 0) continue;
        faults.push_back(object.target + ": " + object.path + " defines " + function +
                         ", which is given a text and reaches a file by it (through " + how +
                         "), outside pf::by_path: a platform function that does lives there "
                         "(platform/os/by_path_files.h), or, where the text is no path it opens by, in "
                         "PlatformFunctionsOutsideByPath (tests/source/system_symbols.cpp) with its reason");
      }
      continue;
    }
    if (!work.judged) continue;
    // The symbols refused, and the by-path calls, which are judged where
    // they stand.
    std::vector<std::pair<std::string, std::string>> refused;  // symbol, why
    std::map<std::string, std::vector<std::string>> by_path_places;
    std::set<std::string> by_path_unplaced;
    for (const std::string& symbol : work.undefined) {
      ++check.judged;
      if (by_path(work, symbol)) {
        by_path_places[symbol];
        continue;
      }
      std::map<std::string, std::string> layers;
      std::string unresolved;
      resolve(work, symbol, &layers, &unresolved);
      if (!layers.empty()) {
        std::set<std::string> names;
        std::string link;
        for (const auto& [layer, by] : layers) {
          names.insert(layer);
          link = by;
        }
        refused.push_back({symbol, "is defined only in " + LayerList(names) + ", which " + work.layer +
                                       "/ may not use (tests/source/layer_rules.cpp): a declaration by hand reaches "
                                       "past the layers, and the program's link makes it work (the link of " +
                                       link + " takes it)"});
        continue;
      }
      if (unresolved.empty()) continue;
      std::string why = SystemSymbolFault(symbol, work.user);
      if (why.empty()) continue;
      if (definitions.count(symbol) != 0) {
        why += " (the project defines it only in objects that the link of " + unresolved + " does not take)";
      } else if (unlinked.count(symbol) != 0) {
        why += " (the project defines it only in objects that no link takes)";
      }
      refused.push_back({symbol, why});
    }
    // A weak definition another layer's strong one replaces.
    for (const std::string& symbol : work.weak) {
      const auto found = definitions.find(symbol);
      if (found == definitions.end()) continue;
      const bool strong_elsewhere = std::any_of(found->second.begin(), found->second.end(), [&](const Definer& d) {
        return !d.weak && !MayUseLayer(work.layer, d.layer);
      });
      if (!strong_elsewhere) continue;
      std::map<std::string, std::string> layers;
      std::string unresolved;
      resolve(work, symbol, &layers, &unresolved);
      for (const auto& [layer, link] : layers) {
        faults.push_back(object.target + ": " + object.path + " defines " + symbol +
                         " as a weak stand-in, which the link of " + link + " replaces with the definition of " +
                         layer + "/, which " + work.layer +
                         "/ may not use (tests/source/layer_rules.cpp): the object's calls of it reach past the "
                         "layers");
      }
    }
    // Each call of a by-path function where it stands, unless the caller
    // reaches the file itself; a use the code does not show (a table of
    // pointers) has no place.
    if (work.read) {
      std::set<std::string> in_code;
      for (const CodeReference& reference : work.code.references) {
        if (!by_path(work, reference.symbol)) continue;
        in_code.insert(reference.symbol);
        if (!reference.place.empty()) {
          const std::string place = in_tree(reference.place);
          check.sources_calling_by_path.insert(place.substr(0, place.rfind(':')));
        } else if (object.sources.size() == 1) {
          check.sources_calling_by_path.insert(object.sources[0]);
        }
        if (IsByPathFunction(reference.function) || work.by_path.count(reference.function) != 0) continue;
        if (reference.place.empty()) {
          by_path_places[reference.symbol];
          by_path_unplaced.insert(reference.symbol);
        } else {
          std::vector<std::string>& places = by_path_places[reference.symbol];
          const std::string place = in_tree(reference.place);
          if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
        }
      }
      for (const auto& [symbol, places] : by_path_places) {
        if (in_code.count(symbol) == 0) by_path_unplaced.insert(symbol);
      }
    }
    // The refused symbols' places (and the by-path ones' where the code
    // was not read), from the object's line tables, read once.
    std::vector<std::string> symbols;
    for (const auto& [symbol, why] : refused) symbols.push_back(symbol);
    if (!work.read) {
      for (const auto& [symbol, places] : by_path_places) symbols.push_back(symbol);
    }
    const std::map<std::string, std::vector<std::string>> places =
        symbols.empty() ? std::map<std::string, std::vector<std::string>>{}
                        : PlacesUsing(work.file, symbols, records.build_root, records.source_root);
    if (!work.read) {
      for (auto& [symbol, placed] : by_path_places) {
        const auto at = places.find(symbol);
        if (at == places.end()) {
          by_path_unplaced.insert(symbol);
        } else {
          for (const std::string& place : at->second) placed.push_back(in_tree(place));
        }
      }
    }
    const auto where = [&](const std::string& symbol) {
      std::vector<std::string> found;
      const auto at = places.find(symbol);
      if (at != places.end()) {
        for (const std::string& place : at->second) found.push_back(in_tree(place));
      } else if (object.sources.size() == 1) {
        found.push_back(object.sources[0]);
      }
      return found;
    };
    for (const auto& [symbol, why] : refused) {
      std::vector<std::string> at = where(symbol);
      const std::string place = at.empty() ? " (compiled from" + named(object.sources) + ")" : named(at);
      faults.push_back(object.target + ": " + object.path + place + " uses " + symbol + ": " + why);
    }
    for (auto& [symbol, placed] : by_path_places) {
      bool unplaced = by_path_unplaced.count(symbol) != 0;
      if (placed.empty() && !unplaced) continue;
      // An object of one source places its calls in it.
      if (unplaced && object.sources.size() == 1) {
        if (std::find(placed.begin(), placed.end(), object.sources[0]) == placed.end()) {
          placed.push_back(object.sources[0]);
        }
        unplaced = false;
      }
      // With no place, the object's sources (a source generated into the
      // build folder is no source of the tree).
      const std::vector<std::string> sources = !unplaced                 ? std::vector<std::string>{}
                                               : !object.sources.empty() ? object.sources
                                                                         : std::vector<std::string>{object.path};
      const std::string why = ByPathFault(work.user, placed, sources);
      if (why.empty()) continue;
      faults.push_back(object.target + ": " + object.path + named(placed) + " uses " + symbol + through(symbol) + ": " +
                       why);
    }
  }
  return check;
}

std::string LanguageFault(const BuiltObject& object) {
  SymbolUser user;
  if (!SymbolUserOf(object.folder, &user) || object.language == "CXX" || object.language == "C") return "";
  return object.target + ": " + object.path + " is compiled from " + object.language + " (" +
         (object.sources.empty() ? std::string("no source of the tree") : object.sources[0]) +
         "): outside platform/ code is C++ or C, whose calls the objects name and whose text the inline assembly "
         "check reads";
}

}  // namespace qvrtest
