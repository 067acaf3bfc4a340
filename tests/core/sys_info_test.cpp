/*
 * Checks how system and device facts are classified, collected and published, with fake probes
 * supplying the raw values. A test shapes a probe first and then hands it to a qnSysInfo or
 * qnDXCaps, which owns it from there on. The processor clock is measured on a thread of its own,
 * so several tests hold that thread back with a gate or a stalled counter to see who waits for it
 * and who does not. Only the first live qnSysInfo is the shared instance, so a test's object must
 * be gone before the next test makes its own. The item tests read records through the DDE
 * providers and compare them byte by byte.
 */
#include "core/sys_info.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "core/dde_link.h"
#include "core/shared_buffer.h"
#include "core/system_report.h"
#include "tests/support/sys_info_fakes.h"

namespace {

using qvrtest::FakeDeviceProbe;
using qvrtest::FakeSystemProbe;

TEST(SysInfoTest, OsKindAndNameTable) {
  // The first four fields go into ClassifyOs, the rest are what must come out. On platform 1 the
  // build number is the low 16 bits: 0x040A08AE holds 4 and 10 in its upper bytes and 0x08AE, or
  // 2222, below. An unlisted platform 1 version (4.50) loses its numbers, while an unlisted
  // platform 2 version (6.1) keeps them under the general kind 16.
  struct Case {
    uint32_t platform, major, minor, build;
    uint32_t kind;
    const char* name;
    uint32_t out_major, out_minor, out_build;
  };
  const Case cases[] = {
      {0, 3, 10, 0, 1, "", 3, 10, 0},
      {1, 4, 0, 0x040003B6, 2, "Windows 95", 4, 0, 950},
      {1, 4, 10, 0x040A08AE, 3, "Windows 98", 4, 10, 2222},
      {1, 4, 90, 0x045A0BB8, 4, "Windows Me", 4, 90, 3000},
      {1, 4, 50, 0, 15, "Windows 9x", 0, 0, 0},
      {2, 3, 51, 1057, 32, "Windows NT 3.x", 3, 51, 1057},
      {2, 4, 0, 1381, 48, "Windows NT 4.x", 4, 0, 1381},
      {2, 5, 0, 2195, 64, "Windows 2000", 5, 0, 2195},
      {2, 5, 1, 2600, 80, "Windows XP", 5, 1, 2600},
      {2, 5, 2, 3790, 16, "Windows NT", 5, 2, 3790},
      {2, 6, 0, 6000, 96, "Windows Vista", 6, 0, 6000},
      {2, 6, 1, 7600, 16, "Windows NT", 6, 1, 7600},
      {3, 6, 1, 0, 65535, "OS Unknown...", 6, 1, 0},
  };
  for (const Case& c : cases) {
    // A fresh zeroed record for each case, so that a field ClassifyOs leaves unset cannot pass on
    // the value of the case before.
    qnOsInfo os{};
    ClassifyOs(c.platform, c.major, c.minor, c.build, os);
    EXPECT_EQ(os.kind, c.kind) << c.name;
    EXPECT_STREQ(os.name, c.name);
    EXPECT_EQ(os.major, c.out_major) << c.name;
    EXPECT_EQ(os.minor, c.out_minor) << c.name;
    EXPECT_EQ(os.build, c.out_build) << c.name;
  }
}

TEST(SysInfoTest, ProcessorRecordFromIdentificationValues) {
  qnSysInfo info{std::unique_ptr<qnSystemProbe>(FakeSystemProbe::Typical())};
  ASSERT_EQ(qnSysInfo::Instance(), &info);
  const qnCpuInfo& cpu = info.GetCpuInfo();
  EXPECT_STREQ(cpu.vendor, "TestVendorAB");
  EXPECT_EQ(cpu.type, 0u);
  EXPECT_EQ(cpu.family, 6u);
  EXPECT_EQ(cpu.model, 10u);
  EXPECT_EQ(cpu.stepping, 7u);
  EXPECT_EQ(cpu.cpuid, 1u);
  EXPECT_EQ(cpu.mmx, 1u);
  EXPECT_EQ(cpu.cmov, 1u);
  EXPECT_EQ(cpu.sse, 1u);
  EXPECT_EQ(cpu.amd3dnow, 1u);
  EXPECT_EQ(cpu.processors, 4u);
  EXPECT_STREQ(cpu.brand, "Test CPU @ 3.00GHz");
  // The two clocks come from different sources, and the fake makes them differ by 1 so that a
  // mix-up shows. The measured one is filled in by the measuring thread, so GetCpuInfo has to wait
  // for it before returning.
  EXPECT_EQ(cpu.registry_mhz, 2999u);
  EXPECT_EQ(cpu.measured_mhz, 3000u);

  // This system is not in the table: kind 65535, numbers and text from the kernel.
  qnOsInfo os{};
  info.CopyOsInfo(&os);
  EXPECT_EQ(os.kind, 65535u);
  EXPECT_STREQ(os.name, "OS Unknown...");
  EXPECT_EQ(os.major, 6u);
  EXPECT_EQ(os.minor, 1u);
  EXPECT_EQ(os.build, 0u);
  EXPECT_STREQ(os.service_pack, "Linux 6.1.0-18-amd64");

  char text[128];
  // The version packs 8 into the upper word and 1 into the byte below it, which reads as "8.1".
  EXPECT_EQ(info.GetDirectXVersion(text), 0x00080100u);
  EXPECT_STREQ(text, "8.1");
  EXPECT_EQ(info.GetMemoryStatus().total_physical, UINT32_MAX) << "8 GiB saturates the 32-bit field";
  // 3 GiB is 3221225472, still below the 32-bit limit, so it must come through unsaturated.
  EXPECT_EQ(info.GetMemoryStatus().available_physical, 3u << 30);
  // The swap is only 2 GiB, which would fit; the saturated value shows that this field counts more
  // than the swap alone.
  EXPECT_EQ(info.GetMemoryStatus().total_page_file, UINT32_MAX);
  // What the player reads is the whole amount.
  EXPECT_EQ(info.GetMemoryAmounts().total_physical, 8ull << 30);
  EXPECT_EQ(info.GetMemoryAmounts().total_swap, 2ull << 30);
}

TEST(SysInfoTest, NoIdentificationLeavesFlagsAndClockZero) {
  auto* probe = FakeSystemProbe::Typical();
  // Must be set before the object is made, since the constructor already collects from the probe.
  // The raw pointer stays usable only as long as the object that owns the probe.
  probe->has_cpuid = false;
  qnSysInfo info{std::unique_ptr<qnSystemProbe>(probe)};
  const qnCpuInfo& cpu = info.GetCpuInfo();
  EXPECT_EQ(cpu.cpuid, 0u);
  EXPECT_EQ(cpu.mmx + cpu.cmov + cpu.sse + cpu.amd3dnow, 0u);
  EXPECT_EQ(cpu.measured_mhz, 0u);
  EXPECT_STREQ(cpu.vendor, "");
}

// A difference taken from a counter that ran backwards would wrap to a huge unsigned value; the
// clock must read 0, meaning not measured, instead.
TEST(SysInfoTest, BackwardCounterLeavesMeasuredClockZero) {
  auto* probe = FakeSystemProbe::Typical();
  probe->counter_backwards = true;
  qnSysInfo info{std::unique_ptr<qnSystemProbe>(probe)};
  EXPECT_EQ(info.GetCpuInfo().measured_mhz, 0u);
}

// Opens the gate after a pause long enough that a reader which did not wait
// for the measurement would already have read it unfinished; `opening` is
// set just before the gate opens.
std::thread OpenLater(pf::Event& gate, std::atomic<bool>* opening = nullptr) {
  // The thread refers to the caller's gate and flag, so the caller must join it before either goes
  // out of scope.
  return std::thread([&gate, opening] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The flag has to come before Set: a thread released by the gate may run at once, and must
    // then find the flag already true.
    if (opening) *opening = true;
    gate.Set();
  });
}

TEST(SysInfoTest, CollectingDoesNotWaitForTheClockButTheReportDoes) {
  // Declared before the object so that it is destroyed after it: the measuring thread may use the
  // gate until the object's destructor has finished.
  pf::Event gate(true);
  auto* probe = FakeSystemProbe::Typical();
  probe->counter_gate = &gate;
  qnSysInfo info{std::unique_ptr<qnSystemProbe>(probe)};
  // Nobody has opened the gate yet, so a constructor that waited for the clock could get here only
  // after the probe's own wait had run out.
  EXPECT_FALSE(probe->gate_expired) << "collecting the information waited for the clock measurement";
  EXPECT_EQ(info.GetMemoryStatus().available_physical, 3u << 30);
  EXPECT_STREQ(info.os().service_pack, "Linux 6.1.0-18-amd64");

  std::thread opener = OpenLater(gate);
  std::string report;
  BuildSystemReport(report);
  opener.join();
  EXPECT_FALSE(probe->gate_expired);
  // The registry clock comes first and the measured one in brackets. A report built without
  // waiting would lack the 3000.
  EXPECT_NE(report.find("clock : 2999MHz (3000MHz)\r\n"), std::string::npos) << report;
  EXPECT_EQ(info.GetCpuInfo().measured_mhz, 3000u);
}

TEST(SysInfoTest, PublishedProcessorRecordWaitsForTheClock) {
  pf::Event gate(true);
  auto* probe = FakeSystemProbe::Typical();
  probe->counter_gate = &gate;
  qnSysInfo info{std::unique_ptr<qnSystemProbe>(probe)};
  std::thread opener = OpenLater(gate);
  void* data = nullptr;
  uint32_t length = 0;
  // The provider is called with the gate still shut, so it has to block until the opener's pause
  // is over. On a result of 1 the caller owns the returned block and must release it.
  ASSERT_EQ(qnSysInfo::ItemProvider(&info, "QNCAPS_DDE_CPU", &data, &length), 1);
  opener.join();
  qnCpuInfo published{};
  ASSERT_EQ(length, sizeof(published));
  std::memcpy(&published, data, sizeof(published));
  qn::ReleaseSharedBuffer(data);
  EXPECT_EQ(published.measured_mhz, 3000u);
}

TEST(SysInfoTest, DestroyingWhileTheClockRunsWaitsForIt) {
  pf::Event gate(true);
  auto* probe = FakeSystemProbe::Typical();
  probe->counter_gate = &gate;
  std::atomic<bool> opening{false};
  // Lives outside the block so that it can still be joined after the object has been destroyed.
  std::thread opener;
  {
    qnSysInfo info{std::unique_ptr<qnSystemProbe>(probe)};
    opener = OpenLater(gate, &opening);
  }  // the measuring thread still reads the probe the object owns
  EXPECT_TRUE(opening) << "the object went before its measurement ended";
  opener.join();
  EXPECT_EQ(qnSysInfo::Instance(), nullptr);
}

TEST(SysInfoTest, DestroyingStopsAMeasurementStillRunning) {
  // A counter that stands still for some 5 s of polls: the measurement
  // would run that long unless the object's end stops it.
  std::atomic<bool> ran_out{false};
  auto* probe = FakeSystemProbe::Typical();
  probe->stalled_reads = 1000;
  probe->stall_ran_out = &ran_out;
  {
    qnSysInfo info{std::unique_ptr<qnSystemProbe>(probe)};
    // Gives the measuring thread time to get into its polls, so that the destructor meets a
    // running measurement and not one yet to start.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(ran_out) << "the object waited for the whole measurement";
}

TEST(SysInfoTest, WorkForTheClockRunsOnceItIsMeasuredWithoutHoldingTheCaller) {
  pf::Event gate(true);
  auto* probe = FakeSystemProbe::Typical();
  probe->counter_gate = &gate;
  qnSysInfo info{std::unique_ptr<qnSystemProbe>(probe)};
  std::atomic<uint32_t> handed_mhz{0};
  std::atomic<bool> ran_on_caller{false};
  pf::Event ran(true);
  const std::thread::id caller = std::this_thread::get_id();
  info.WhenClockMeasured([&](const qnCpuInfo& cpu) {
    // Both results are stored before the event is set, so the waiting test thread finds them
    // complete.
    ran_on_caller = std::this_thread::get_id() == caller;
    handed_mhz = cpu.measured_mhz;
    ran.Set();
  });
  EXPECT_FALSE(probe->gate_expired) << "handing over the work waited for the measurement";
  // The gate is still shut, so this wait is expected to time out.
  EXPECT_NE(pf::WaitForOne(ran, 50), pf::kWaitObject0) << "the work ran before the clock was measured";
  gate.Set();
  ASSERT_EQ(pf::WaitForOne(ran, 5000), pf::kWaitObject0);
  EXPECT_FALSE(ran_on_caller);
  EXPECT_EQ(handed_mhz, 3000u);

  // Once measured, work runs at once on the caller's thread.
  EXPECT_EQ(info.GetCpuInfo().measured_mhz, 3000u);
  // Plain variables are enough here, because the work is expected to run on this thread before the
  // call returns.
  uint32_t later_mhz = 0;
  bool later_on_caller = false;
  info.WhenClockMeasured([&](const qnCpuInfo& cpu) {
    later_on_caller = std::this_thread::get_id() == caller;
    later_mhz = cpu.measured_mhz;
  });
  EXPECT_TRUE(later_on_caller);
  EXPECT_EQ(later_mhz, 3000u);
}

TEST(SysInfoTest, DestroyingWithWorkWaitingLetsTheMeasurementFinish) {
  // The counter stands still for some 50 ms of polls: an object that
  // stopped the measurement at its end would hand the work no clock.
  std::atomic<bool> ran_out{false};
  auto* probe = FakeSystemProbe::Typical();
  probe->stalled_reads = 10;
  probe->stall_ran_out = &ran_out;
  uint32_t handed_mhz = 0;
  int runs = 0;
  {
    qnSysInfo info{std::unique_ptr<qnSystemProbe>(probe)};
    info.WhenClockMeasured([&](const qnCpuInfo& cpu) {
      handed_mhz = cpu.measured_mhz;
      ++runs;
    });
  }
  EXPECT_TRUE(ran_out);
  // The waiting work must be neither dropped nor run a second time when the object ends.
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(handed_mhz, 3000u);
}

// The second object measures nothing, so work left waiting for its clock would never run.
TEST(SysInfoTest, AnEmptySecondObjectRunsWorkForTheClockAtOnce) {
  qnSysInfo first{std::unique_ptr<qnSystemProbe>(FakeSystemProbe::Typical())};
  qnSysInfo second{std::unique_ptr<qnSystemProbe>(FakeSystemProbe::Typical())};
  bool ran = false;
  second.WhenClockMeasured([&](const qnCpuInfo&) { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(SysInfoTest, MakerAndModelAreBoundedToTheirFields) {
  auto* probe = FakeSystemProbe::Typical();
  probe->dmi["sys_vendor"] = "Test Maker";
  probe->dmi["product_name"] = std::string(600, 'M');
  qnSysInfo info{std::unique_ptr<qnSystemProbe>(probe)};
  EXPECT_STREQ(info.GetPcMaker(), "Test Maker");
  // 600 characters are cut to 255, which leaves room for the terminating NUL.
  EXPECT_EQ(std::strlen(info.GetPcModel()), 255u);
}

TEST(SysInfoTest, SecondObjectStaysEmpty) {
  qnSysInfo first{std::unique_ptr<qnSystemProbe>(FakeSystemProbe::Typical())};
  qnSysInfo second{std::unique_ptr<qnSystemProbe>(FakeSystemProbe::Typical())};
  EXPECT_EQ(qnSysInfo::Instance(), &first);
  EXPECT_EQ(second.GetDirectXVersion(nullptr), 0u);
}

TEST(SysInfoTest, ProcMemInfoAndCpuInfoTexts) {
  pf::MemoryAmounts m;
  ASSERT_TRUE(
      pf::ParseMemInfo("MemTotal:  2048 kB\nMemFree: 10 kB\nMemAvailable: 1024 kB\nSwapTotal: 4 kB\n"
                       "SwapFree: 2 kB\n",
                       m));
  EXPECT_EQ(m.total_physical, 2048u * 1024);
  // MemAvailable is preferred to MemFree, which would give 10 * 1024. The kB figures become bytes.
  EXPECT_EQ(m.available_physical, 1024u * 1024);
  EXPECT_EQ(m.total_swap, 4096u);
  EXPECT_EQ(m.available_swap, 2048u);
  EXPECT_FALSE(pf::ParseMemInfo("nothing here\n", m));

  const pf::CpuDescription d = pf::ParseCpuInfo(
      "processor\t: 0\nmodel name\t: Some CPU\ncpu MHz\t\t: 2394.457\nprocessor : 1\n"
      "model name : Other\n");
  // The first processor's entry counts; the second one's "Other" must not replace it.
  EXPECT_EQ(d.model_name, "Some CPU");
  EXPECT_EQ(d.mhz, 2394u);
}

// ---- items ----

std::string ItemBytes(void* object, qnDdeProvider provider, const char* item) {
  void* data = nullptr;
  uint32_t length = 0;
  // A refused item yields a marker text and not an empty string, so that it cannot be taken for an
  // item of length 0. There is no block to release in that case.
  if (provider(object, item, &data, &length) != 1) return "<none>";
  // Copied by length, because the records contain NUL bytes, and before the release, which may
  // free the block.
  std::string bytes(static_cast<const char*>(data), length);
  qn::ReleaseSharedBuffer(data);
  return bytes;
}

// Gives the raw memory of a value, padding included, so it suits plain records that are copied
// whole.
template <typename T>
std::string BytesOf(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

TEST(SysInfoTest, ItemByteImages) {
  qnSysInfo info{std::unique_ptr<qnSystemProbe>(FakeSystemProbe::Typical())};
  qnDXCaps caps{std::unique_ptr<qnDeviceProbe>(FakeDeviceProbe::Typical())};
  ASSERT_EQ(caps.display_modes().size(), 2u);

  // The explicit length matters: the image starts with a NUL, which would otherwise end the string
  // at once. 0x00080100 is stored low byte first, as 00 01 08 00.
  EXPECT_EQ(ItemBytes(&info, qnSysInfo::ItemProvider, "QNCAPS_DDE_DXVER"), std::string("\x00\x01\x08\x00", 4));
  EXPECT_EQ(ItemBytes(&info, qnSysInfo::ItemProvider, "QNCAPS_DDE_DXSTR"), std::string("8.1\0\0", 5));
  EXPECT_EQ(ItemBytes(&info, qnSysInfo::ItemProvider, "QNCAPS_DDE_CPU"), BytesOf(info.GetCpuInfo()));
  // A provider answers only for its own object's items, and refuses the other's.
  EXPECT_EQ(ItemBytes(&info, qnSysInfo::ItemProvider, "qnDXCaps_D3DCAPS"), "<none>");

  EXPECT_EQ(ItemBytes(&caps, qnDXCaps::ItemProvider, "qnDXCaps_D3DCAPS").size(), 212u);
  EXPECT_EQ(ItemBytes(&caps, qnDXCaps::ItemProvider, "qnDXCaps_D3DCAPS"), BytesOf(caps.caps()));
  EXPECT_EQ(ItemBytes(&caps, qnDXCaps::ItemProvider, "qnDXCaps_IDENTIFIER").size(), 1068u);
  EXPECT_EQ(ItemBytes(&caps, qnDXCaps::ItemProvider, "qnDXCaps_DispNum"), std::string("\x02\0\0\0", 4));
  EXPECT_EQ(ItemBytes(&caps, qnDXCaps::ItemProvider, "qnDXCaps_Display"),
            BytesOf(caps.display_modes()[0]) + BytesOf(caps.display_modes()[1]));
  // Four little-endian 32-bit values: 0x0400 is a width of 1024, 0x0300 a height of 768, 0x4B a
  // rate of 75 and 0x16 the format, 22.
  EXPECT_EQ(ItemBytes(&caps, qnDXCaps::ItemProvider, "qnDXCaps_DispNow"),
            std::string("\x00\x04\0\0\x00\x03\0\0\x4B\0\0\0\x16\0\0\0", 16));
  EXPECT_EQ(ItemBytes(&caps, qnDXCaps::ItemProvider, "qnDXCaps_AudioNum"), std::string("\x01\0\0\0", 4));
  const std::string audio = ItemBytes(&caps, qnDXCaps::ItemProvider, "qnDXCaps_Audio");
  // One device is two text fields of 256 bytes, so the second text starts at offset 256. Its 9
  // letters and a NUL end at 265, and the padding check starts at 266.
  ASSERT_EQ(audio.size(), 512u);
  EXPECT_EQ(audio.substr(0, 14), std::string("Test Speakers\0", 14));
  EXPECT_EQ(audio.substr(256, 10), std::string("testaudio\0", 10));
  EXPECT_EQ(audio.find_first_not_of('\0', 266), std::string::npos) << "texts are NUL-padded";
  EXPECT_EQ(ItemBytes(&caps, qnDXCaps::ItemProvider, "qnDXCaps_display"), "<none>") << "names compare exactly";
}

TEST(SysInfoTest, FortyModesGive640BytesAndNoModesNoData) {
  auto* device = FakeDeviceProbe::Typical();
  device->modes.assign(40, qnD3DDisplayMode{800, 600, 60, pf::Fmt::X8R8G8B8});
  device->audio.clear();
  qnDXCaps caps{std::unique_ptr<qnDeviceProbe>(device)};
  // 40 modes of 16 bytes each make 640. With no audio device the item is refused, not answered
  // with an empty block.
  EXPECT_EQ(ItemBytes(&caps, qnDXCaps::ItemProvider, "qnDXCaps_Display").size(), 640u);
  EXPECT_EQ(ItemBytes(&caps, qnDXCaps::ItemProvider, "qnDXCaps_Audio"), "<none>");
}

TEST(SysInfoTest, NoDeviceLeavesRecordsZero) {
  auto* device = FakeDeviceProbe::Typical();
  device->has_device = false;
  qnDXCaps caps{std::unique_ptr<qnDeviceProbe>(device)};
  // The records keep their full size without a device, so a reader gets zeros and not stray
  // memory.
  EXPECT_EQ(BytesOf(caps.caps()), std::string(212, '\0'));
  EXPECT_EQ(BytesOf(caps.identifier()), std::string(1068, '\0'));
}

}  // namespace
