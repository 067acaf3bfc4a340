#include "tests/source/system_symbols.h"

#include <algorithm>
#include <cctype>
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
  // The player's own files; platform/os/by_path_files.h says the same.
  static const std::vector<ByPathAllowance> kAllowances = {
      {"core/xml_document.cpp", "SaveFile and ParseFile are given no game's name"},
      {"core/system_report.cpp", "the system report, written where the player chose in the settings sheet"},
      {"core/util_path.cpp",
       "CreateFolderPath: a folder named in full, made with its parents; no engine code hands it a game's name"},
      {"core/save_folder_root.cpp",
       "MakeFolderWithParents: qvr's root of save folders and a save folder the player chose, made by their exact "
       "paths with their parents"},
      {"core/main_menu.cpp",
       "the save folder and its info.txt, handed to the desktop's opener at the player's command"},
      {"core/util_shell.cpp", "the copy of a picture the player saved where they chose, shown as the wallpaper"},
      {"task/wallpaper_worker.cpp",
       "the copy of a wallpaper, written where the player chose in the save dialog, and that place's read-only bits"},
  };
  return kAllowances;
}

bool IsByPathFunction(const std::string& symbol) { return symbol.starts_with("pf::by_path::"); }

std::string ByPathFault(SymbolUser user, const std::vector<std::string>& places,
                        const std::vector<std::string>& unplaced_sources) {
  if (user == SymbolUser::kTool) {
    return "opens, makes, deletes or lists a file by a path string through the platform (pf::by_path), which the "
           "tools beside the engine never do";
  }
  const auto allowed = [](const std::string& file) {
    return std::any_of(ByPathAllowances().begin(), ByPathAllowances().end(),
                       [&](const ByPathAllowance& a) { return file == a.source; });
  };
  if (!unplaced_sources.empty()) {
    if (std::all_of(unplaced_sources.begin(), unplaced_sources.end(), allowed)) return "";
    // One source (a generated one, say) is named as the place itself: there
    // is no batch to tell apart.
    if (unplaced_sources.size() == 1) {
      return "opens, makes, deletes or lists a file by a path string (pf::by_path) in " + unplaced_sources[0] +
             ", which is no source of ByPathAllowances";
    }
    std::string sources;
    for (const std::string& source : unplaced_sources) sources += (sources.empty() ? "" : ", ") + source;
    return "opens, makes, deletes or lists a file by a path string (pf::by_path), and without line tables the check "
           "cannot tell which of the batch's sources calls it (" +
           sources +
           "): only a source of ByPathAllowances may, so build one source a translation unit or with line "
           "tables";
  }
  std::string refused;
  for (const std::string& place : places) {
    if (!allowed(place.substr(0, place.rfind(':')))) refused += (refused.empty() ? "" : ", ") + place;
  }
  if (refused.empty()) return "";
  return "opens, makes, deletes or lists a file by a path string (pf::by_path) at " + refused +
         ", which is no source of ByPathAllowances";
}

std::string SymbolFault(const std::string& symbol, SymbolUser user, const std::string& folder,
                        const ProjectDefinitions& definitions) {
  const std::string from = LayerOf(folder + "/");
  const auto uses = AllowedUses().find(from);
  const auto defined = definitions.find(symbol);
  if (defined != definitions.end() &&
      std::any_of(defined->second.begin(), defined->second.end(), [&](const std::string& layer) {
        return layer == from || (uses != AllowedUses().end() && uses->second.count(layer) != 0);
      })) {
    return "";
  }
  if (user == SymbolUser::kTool && ToolMayUse(symbol)) return "";
  if (OpensByPath(symbol)) return "reaches a file by a path through the C++ library; the engine's files go through pf";
  if (OfTheCppLibrary(symbol) || EngineMayUse(symbol)) return "";
  if (defined != definitions.end()) {
    return "is defined only in " + LayerList(defined->second) + ", which " + from +
           "/ may not use (tests/source/layer_rules.cpp): a declaration by hand reaches past the layers, and the "
           "program's link makes it work";
  }
  return "is the system's work, which the engine reaches only through pf (or a name missing from the short list of "
         "tests/source/system_symbols.cpp, which a library made for a field joins with its reason)";
}

ProjectDefinitions ReadProjectDefinitions(const std::vector<const BuiltObject*>& objects, const std::string& build_root,
                                          std::string* error) {
  std::vector<std::string> files;
  std::map<std::string, std::string> layer_of;
  for (const BuiltObject* object : objects) {
    // A precompiled header is a compile's output too, and no object.
    if (!object->path.ends_with(".o")) continue;
    files.push_back(AbsolutePath(object->path, build_root));
    layer_of[files.back()] = LayerOf(object->folder + "/");
  }
  ProjectDefinitions definitions;
  for (const FileSymbol& symbol : ReadDefinedSymbols(files, error))
    definitions[symbol.name].insert(layer_of[symbol.file]);
  return definitions;
}

std::vector<std::string> ObjectSymbolFaults(const std::vector<const BuiltObject*>& objects,
                                            const std::string& build_root, const std::string& source_root,
                                            const ProjectDefinitions& definitions, int* judged, std::string* error) {
  std::vector<std::string> files;
  std::map<std::string, const BuiltObject*> by_file;
  for (const BuiltObject* object : objects) {
    SymbolUser user;
    if (!SymbolUserOf(object->folder, &user) || !object->path.ends_with(".o")) continue;
    files.push_back(AbsolutePath(object->path, build_root));
    by_file[files.back()] = object;
  }
  // Each object's refused symbols, and its calls of the by-path functions,
  // which are judged where they stand.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> refused;  // file -> symbol, why
  std::map<std::string, std::vector<std::string>> by_path;                          // file -> symbols
  for (const FileSymbol& symbol : ReadUndefinedSymbols(files, error)) {
    const auto found = by_file.find(symbol.file);
    if (found == by_file.end()) continue;
    SymbolUser user;
    SymbolUserOf(found->second->folder, &user);
    ++*judged;
    if (IsByPathFunction(symbol.name)) {
      by_path[symbol.file].push_back(symbol.name);
      continue;
    }
    const std::string why = SymbolFault(symbol.name, user, found->second->folder, definitions);
    if (!why.empty()) refused[symbol.file].push_back({symbol.name, why});
  }
  std::vector<std::string> faults;
  const auto in_tree = [&](const std::string& place) {
    const std::string below = PathBelow(place, source_root);
    return below.empty() ? place : below;
  };
  for (const std::string& file : files) {
    const BuiltObject& object = *by_file[file];
    SymbolUser user;
    SymbolUserOf(object.folder, &user);
    const auto wanted = refused.find(file);
    const auto called = by_path.find(file);
    if (wanted == refused.end() && called == by_path.end()) continue;
    // The object's line tables, read once for every symbol that needs a place.
    std::vector<std::string> symbols;
    if (wanted != refused.end()) {
      for (const auto& [symbol, why] : wanted->second) symbols.push_back(symbol);
    }
    if (called != by_path.end()) symbols.insert(symbols.end(), called->second.begin(), called->second.end());
    const std::map<std::string, std::vector<std::string>> places = PlacesUsing(file, symbols, build_root);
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
    const auto named = [](const std::vector<std::string>& list) {
      std::string text;
      for (const std::string& item : list) text += " " + item;
      return text;
    };
    if (wanted != refused.end()) {
      for (const auto& [symbol, why] : wanted->second) {
        std::vector<std::string> at = where(symbol);
        const std::string place = at.empty() ? " (compiled from" + named(object.sources) + ")" : named(at);
        faults.push_back(object.target + ": " + object.path + place + " uses " + symbol + ": " + why);
      }
    }
    if (called != by_path.end()) {
      for (const std::string& symbol : called->second) {
        const std::vector<std::string> at = where(symbol);
        // A source generated into the build folder is no source of the tree.
        const std::vector<std::string> unplaced = !at.empty()               ? std::vector<std::string>{}
                                                  : !object.sources.empty() ? object.sources
                                                                            : std::vector<std::string>{object.path};
        const std::string why = ByPathFault(user, at, unplaced);
        if (why.empty()) continue;
        faults.push_back(object.target + ": " + object.path + (at.empty() ? "" : named(at)) + " uses " + symbol + ": " +
                         why);
      }
    }
  }
  return faults;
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
