// The square wave behind the tone, and the SDL2 tone device with SDL's dummy, disk
// and failing drivers: frequencies measured on the samples produced, silence and
// quiet failure without a device.
#include "tone/tone.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace dk {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 48000;
constexpr int16_t kAmp = 6000;

std::vector<int16_t> Samples(SquareWave& w, int n, int16_t amp = kAmp) {
  std::vector<int16_t> v(static_cast<size_t>(n));
  w.Fill(v.data(), n, amp);
  return v;
}

// Indexes of the samples where the wave goes from low to high.
std::vector<size_t> RisingEdges(const std::vector<int16_t>& v, size_t from = 0,
                                size_t to = SIZE_MAX) {
  std::vector<size_t> edges;
  to = std::min(to, v.size());
  for (size_t i = from + 1; i < to; ++i)
    if (v[i - 1] < 0 && v[i] > 0) edges.push_back(i);
  return edges;
}

int SignChanges(const std::vector<int16_t>& v) {
  int n = 0;
  for (size_t i = 1; i < v.size(); ++i)
    if ((v[i - 1] < 0) != (v[i] < 0)) ++n;
  return n;
}

TEST(SquareWaveTest, FrequencyPeriodAndLength) {
  struct Case {
    int hz;
    int min_period, max_period;  // samples from one rising edge to the next
  };
  // The course's tones divide 48 kHz; 440 Hz does not (109.09 samples a period).
  const Case cases[] = {{150, 320, 320}, {300, 160, 160}, {800, 60, 60}, {440, 109, 110}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    SquareWave w(kRate);
    w.SetFrequency(c.hz);
    // One second and the first sample of the next (whose rising edge ends the
    // last period), with sentinels after the end to catch a write past n.
    constexpr int n = kRate + 1;
    std::vector<int16_t> buf(n + 16, 12345);
    w.Fill(buf.data(), n);
    for (size_t i = n; i < buf.size(); ++i) ASSERT_EQ(buf[i], 12345) << "written past n at " << i;
    buf.resize(n);
    for (int16_t s : buf) ASSERT_TRUE(s == kAmp || s == -kAmp) << s;
    EXPECT_EQ(SignChanges(buf), 2 * c.hz);
    std::vector<size_t> edges = RisingEdges(buf);
    ASSERT_GE(edges.size(), 2u);
    for (size_t i = 1; i < edges.size(); ++i) {
      size_t period = edges[i] - edges[i - 1];
      ASSERT_GE(period, static_cast<size_t>(c.min_period));
      ASSERT_LE(period, static_cast<size_t>(c.max_period));
    }
    // The mean period is exact even where single periods jitter by a sample.
    double mean = double(edges.back() - edges.front()) / double(edges.size() - 1);
    EXPECT_NEAR(mean, double(kRate) / c.hz, 0.01);
    // Equal halves: as many high samples as low ones over whole periods.
    int high = 0;
    for (size_t i = edges.front(); i < edges.back(); ++i) high += buf[i] > 0;
    EXPECT_NEAR(double(high) / double(edges.back() - edges.front()), 0.5, 0.005);
  }
}

TEST(SquareWaveTest, PhaseContinuesAcrossFills) {
  SquareWave whole(kRate);
  whole.SetFrequency(440);
  std::vector<int16_t> expected = Samples(whole, 5000);

  SquareWave parts(kRate);
  parts.SetFrequency(440);
  std::vector<int16_t> got;
  for (int n : {1, 7, 512, 333, 0, 109, 2000, 2038}) {
    std::vector<int16_t> chunk = Samples(parts, n);
    got.insert(got.end(), chunk.begin(), chunk.end());
  }
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_EQ(got, expected);
}

TEST(SquareWaveTest, PhaseContinuesAcrossFrequencyChange) {
  // 80 samples at 300 Hz is half a period: the wave is about to go low. At 150 Hz
  // the low half then lasts its own 160 samples; a reset phase would start high.
  SquareWave w(kRate);
  w.SetFrequency(300);
  std::vector<int16_t> first = Samples(w, 80);
  for (int16_t s : first) ASSERT_EQ(s, kAmp);
  w.SetFrequency(150);
  std::vector<int16_t> next = Samples(w, 400);
  for (int i = 0; i < 160; ++i) ASSERT_EQ(next[i], -kAmp) << i;
  for (int i = 160; i < 320; ++i) ASSERT_EQ(next[i], kAmp) << i;
  EXPECT_EQ(next[320], -kAmp);
}

TEST(SquareWaveTest, SilentFrequenciesGiveZerosAndKeepThePhase) {
  // 0 is silence; negative values and those at or above half the rate cannot be
  // played as what was asked for.
  for (int hz : {0, -300, 24000, 30000, 96000}) {
    SCOPED_TRACE(hz);
    SquareWave w(kRate);
    w.SetFrequency(300);
    Samples(w, 40);  // a quarter period in
    w.SetFrequency(hz);
    std::vector<int16_t> buf(1000, 777);
    w.Fill(buf.data(), 1000);
    for (int16_t s : buf) ASSERT_EQ(s, 0);
    // The tone resumes where it stopped: 40 more high samples, then low.
    w.SetFrequency(300);
    std::vector<int16_t> after = Samples(w, 41);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(after[i], kAmp) << i;
    EXPECT_EQ(after[40], -kAmp);
  }
}

TEST(SquareWaveTest, AmplitudeAndHighestFrequency) {
  SquareWave w(kRate);
  w.SetFrequency(23999);  // just under half the rate: still a tone
  std::vector<int16_t> v = Samples(w, kRate + 1, 1000);
  for (int16_t s : v) ASSERT_TRUE(s == 1000 || s == -1000) << s;
  EXPECT_EQ(SignChanges(v), 2 * 23999);
}

// Sets an environment variable (or unsets it, for nullopt) for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Sends the process's stdout and stderr (the terminal, in the real program) to a
// file for one scope, so that anything a library prints is caught.
class CapturedOutput {
 public:
  CapturedOutput() {
    char name[] = "/tmp/dk_tone_out_XXXXXX";
    fd_ = ::mkstemp(name);
    path_ = name;
    std::fflush(stdout);
    std::fflush(stderr);
    saved_out_ = ::dup(1);
    saved_err_ = ::dup(2);
    ::dup2(fd_, 1);
    ::dup2(fd_, 2);
  }
  ~CapturedOutput() {
    Stop();
    ::unlink(path_.c_str());
  }
  // Restores the streams and returns what was written meanwhile.
  std::string Stop() {
    if (fd_ >= 0) {
      std::fflush(stdout);
      std::fflush(stderr);
      ::dup2(saved_out_, 1);
      ::dup2(saved_err_, 2);
      ::close(saved_out_);
      ::close(saved_err_);
      ::close(fd_);
      fd_ = -1;
      std::ifstream in(path_, std::ios::binary);
      text_.assign(std::istreambuf_iterator<char>(in), {});
    }
    return text_;
  }

 private:
  int fd_ = -1, saved_out_ = -1, saved_err_ = -1;
  std::string path_, text_;
};

// Waits until pred() holds or the time is up; returns pred().
template <class Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
  auto end = Clock::now() + limit;
  while (!pred() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::microseconds(500));
  return pred();
}

TEST(ToneTest, DummyDriverOpensPlaysAndStops) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  CapturedOutput out;
  Tone tone;
  ASSERT_TRUE(tone.Open());
  EXPECT_TRUE(tone.Audible());
  ASSERT_TRUE(WaitFor([&] { return tone.SamplesPlayed() >= 2 * Tone::kBufferSamples; }));
  EXPECT_EQ(tone.SamplesSounded(), 0) << "silence before the first Sound";

  auto asked = Clock::now();
  tone.Sound(800);
  ASSERT_TRUE(WaitFor([&] { return tone.SamplesSounded() > 0; }));
  auto started_ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
  // Within a few buffers (one is about 11 ms), not after a reopen of the device.
  EXPECT_LT(started_ms, 500.0);

  tone.NoSound();
  int64_t sounded_at_stop = tone.SamplesSounded();
  int64_t played_at_stop = tone.SamplesPlayed();
  ASSERT_TRUE(
      WaitFor([&] { return tone.SamplesPlayed() >= played_at_stop + 4 * Tone::kBufferSamples; }));
  // At most the buffer being filled when NoSound came still carries the tone.
  EXPECT_LE(tone.SamplesSounded() - sounded_at_stop, Tone::kBufferSamples);

  tone.Close();
  EXPECT_FALSE(tone.Audible());
  int64_t played_after_close = tone.SamplesPlayed();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(tone.SamplesPlayed(), played_after_close) << "the device still runs after Close";
  EXPECT_EQ(out.Stop(), "");
}

TEST(ToneTest, FirstSoundOpensTheDeviceItself) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  Tone tone;
  EXPECT_FALSE(tone.Audible()) << "opened before anything asked for it";
  tone.Sound(300);
  ASSERT_TRUE(WaitFor([&] { return tone.SamplesSounded() > 0; }));
  EXPECT_TRUE(tone.Audible());
  EXPECT_TRUE(tone.Open()) << "Open after the lazy open reports the open device";
  // Close, then open again: a second SDL start in the same process works.
  tone.Close();
  EXPECT_FALSE(tone.Audible());
  int64_t before = tone.SamplesSounded();
  tone.Sound(150);
  ASSERT_TRUE(WaitFor([&] { return tone.SamplesSounded() > before; }));
}

// Whether a shared library whose file name starts with `prefix` is mapped.
bool Mapped(const std::string& prefix) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    auto slash = line.rfind('/');
    if (slash != std::string::npos && line.compare(slash + 1, prefix.size(), prefix) == 0)
      return true;
  }
  return false;
}

int Threads() {
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/task")) n += e.is_directory() ? 1 : 0;
  return n;
}

TEST(ToneTest, LibraryComesWithTheFirstSoundAndTheDeviceGoesAfterASilence) {
  // In a fresh process (the threadsafe style runs this test alone in a new one):
  // other tests here have loaded SDL already.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
        int fails = 0;
        const int threads_before = Threads();
        {
          Tone tone;
          tone.NoSound();
          fails |= Mapped("libSDL2") || Tone::LibraryLoaded() ? 1 : 0;
          tone.Sound(300);
          fails |= WaitFor([&] { return tone.SamplesSounded() > 0; }) ? 0 : 2;
          fails |= Mapped("libSDL2") && Tone::LibraryLoaded() ? 0 : 4;
          tone.NoSound();
          // Open through the silence, then given back: no audio thread is left.
          std::this_thread::sleep_for(std::chrono::milliseconds(Tone::kIdleCloseMs / 2));
          fails |= tone.Audible() ? 0 : 8;
          fails |= WaitFor([&] { return !tone.Audible(); },
                           std::chrono::milliseconds(Tone::kIdleCloseMs + 2000))
                       ? 0
                       : 16;
          fails |= WaitFor([&] { return Threads() == threads_before; }) ? 0 : 32;
          int64_t played = tone.SamplesPlayed();
          std::this_thread::sleep_for(std::chrono::milliseconds(60));
          fails |= tone.SamplesPlayed() == played ? 0 : 64;
          // The next tone opens it again.
          int64_t sounded = tone.SamplesSounded();
          tone.Sound(800);
          fails |= WaitFor([&] { return tone.SamplesSounded() > sounded; }) ? 0 : 128;
        }
        fails |= Threads() == threads_before ? 0 : 256;
        std::_Exit(fails);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ToneTest, DeviceThatCannotOpenStaysSilentAndQuiet) {
  // A driver SDL does not know, and ALSA asked for a device that does not exist
  // (libasound would print its complaints on the terminal).
  struct Case {
    const char* driver;
    const char* alsa_device;
  };
  const Case cases[] = {{"dk-no-such-driver", nullptr}, {"alsa", "dk_no_such_pcm"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
    ScopedEnv device("AUDIODEV",
                     c.alsa_device ? std::optional<std::string>(c.alsa_device) : std::nullopt);
    CapturedOutput out;
    {
      Tone tone;
      EXPECT_FALSE(tone.Open());
      EXPECT_FALSE(tone.Audible());
      EXPECT_NO_THROW({
        tone.Sound(150);
        tone.NoSound();
        tone.Sound(300);
      });
      EXPECT_FALSE(tone.Open()) << "a failed open is remembered, not retried at every tone";
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      EXPECT_EQ(tone.SamplesPlayed(), 0);
      EXPECT_NO_THROW(tone.Close());
    }
    EXPECT_EQ(out.Stop(), "");
  }
}

TEST(ToneTest, DefaultDeviceOpensOrFailsWithoutPrinting) {
  // Whatever this machine has (no sound card on a build server): no output, no
  // exception, and an answer.
  ScopedEnv driver("SDL_AUDIODRIVER", std::nullopt);
  CapturedOutput out;
  {
    Tone tone;
    bool audible = tone.Open();
    EXPECT_EQ(tone.Audible(), audible);
    tone.Close();
  }
  EXPECT_EQ(out.Stop(), "");
}

// The samples SDL's disk driver wrote: what a sound card would have been given.
TEST(ToneTest, DiskDriverOutputHasTheRequestedFrequency) {
  char tmpl[] = "/tmp/dk_tone_disk_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  fs::path dir = tmpl;
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  for (int hz : {150, 300, 800}) {
    SCOPED_TRACE(hz);
    fs::path file = dir / ("tone" + std::to_string(hz) + ".raw");
    ScopedEnv out_file("SDL_DISKAUDIOFILE", file.string());
    {
      Tone tone;
      ASSERT_TRUE(tone.Open());
      tone.Sound(hz);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      tone.NoSound();
      int64_t played = tone.SamplesPlayed();
      ASSERT_TRUE(
          WaitFor([&] { return tone.SamplesPlayed() >= played + 3 * Tone::kBufferSamples; }));
      tone.Close();
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> v(bytes.size() / 2);
    std::memcpy(v.data(), bytes.data(), v.size() * 2);
    ASSERT_GT(v.size(), 0u);

    size_t first = 0, last = v.size();
    while (first < v.size() && v[first] == 0) ++first;
    while (last > first && v[last - 1] == 0) --last;
    ASSERT_LT(first, last) << "no tone in the output";
    for (size_t i = first; i < last; ++i)
      ASSERT_TRUE(v[i] == kAmp || v[i] == -kAmp) << "sample " << i;
    EXPECT_GE(v.size() - last, static_cast<size_t>(Tone::kBufferSamples))
        << "the tone did not stop";
    std::vector<size_t> edges = RisingEdges(v, first, last);
    ASSERT_GE(edges.size(), 5u);
    for (size_t i = 1; i < edges.size(); ++i)
      ASSERT_EQ(edges[i] - edges[i - 1], size_t(kRate / hz));
    // About the 200 ms asked for: loose bounds, the machine may be busy.
    double ms = 1000.0 * double(last - first) / kRate;
    EXPECT_GT(ms, 60.0);
    EXPECT_LT(ms, 1500.0);
  }
  fs::remove_all(dir);
}

// A sound server that hangs, made from SDL's disk driver writing into a named pipe
// that nobody reads yet: opening the pipe for writing blocks until a reader comes.
class StuckDevice {
 public:
  StuckDevice() {
    char tmpl[] = "/tmp/dk_tone_fifo_XXXXXX";
    dir_ = ::mkdtemp(tmpl) ? tmpl : "";
    fifo_ = dir_ + "/dev.raw";
    ok_ = !dir_.empty() && ::mkfifo(fifo_.c_str(), 0600) == 0;
    driver_.emplace("SDL_AUDIODRIVER", "disk");
    file_.emplace("SDL_DISKAUDIOFILE", fifo_);
  }
  ~StuckDevice() {
    if (reader_ >= 0) ::close(reader_);
    file_.reset();
    driver_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  bool ok() const { return ok_; }
  // The reader arrives: the blocked open goes through.
  void Release() { reader_ = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK); }
  // Reads what the device wrote within `ms`, as samples.
  std::vector<int16_t> Read(int ms) {
    std::vector<int16_t> got;
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      pollfd p{reader_, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      int16_t buf[4096];
      ssize_t n = ::read(reader_, buf, sizeof buf);
      if (n > 0) got.insert(got.end(), buf, buf + n / 2);
    }
    return got;
  }
  // The reader leaves: the device's next write fails and SDL drops the device.
  void HangUp() {
    if (reader_ >= 0) ::close(reader_);
    reader_ = -1;
  }

 private:
  std::string dir_, fifo_;
  bool ok_ = false;
  int reader_ = -1;
  std::optional<ScopedEnv> driver_, file_;
};

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

TEST(ToneTest, OpenStopsWaitingForAHangingDeviceWhichMayStillCome) {
  StuckDevice dev;
  ASSERT_TRUE(dev.ok());
  Tone tone;
  auto t0 = Clock::now();
  EXPECT_FALSE(tone.Open());
  double waited = MsSince(t0);
  EXPECT_GE(waited, Tone::kOpenWaitMs - 50);
  EXPECT_LT(waited, Tone::kOpenWaitMs + 1500);
  EXPECT_FALSE(tone.Audible());
  tone.Sound(800);  // asked for while the device is not there yet

  dev.Release();
  ASSERT_TRUE(WaitFor([&] { return tone.Audible(); })) << "the late device never opened";
  std::vector<int16_t> v = dev.Read(300);
  std::vector<size_t> edges = RisingEdges(v);
  ASSERT_GE(edges.size(), 5u) << "no tone reached the late device";
  for (size_t i = 1; i < edges.size(); ++i) ASSERT_EQ(edges[i] - edges[i - 1], size_t(kRate / 800));

  dev.HangUp();
  auto c0 = Clock::now();
  tone.Close();
  EXPECT_LT(MsSince(c0), Tone::kCloseWaitMs + 500.0);
  EXPECT_FALSE(tone.Audible());
}

TEST(ToneTest, CloseLeavesADeviceStuckInItsOpenBehind) {
  // Run in a child process: the stuck open stays inside SDL for good, which would
  // spoil every later test in this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        StuckDevice dev;
        int fails = dev.ok() ? 0 : 1;
        {
          Tone tone;
          tone.Sound(0);  // starts opening the device, silently
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          auto c0 = Clock::now();
          tone.Close();
          fails += MsSince(c0) > Tone::kCloseWaitMs + 500.0 ? 2 : 0;
          // Silent for good, and nothing throws or waits any more.
          tone.Sound(300);
          auto o0 = Clock::now();
          fails += tone.Open() ? 4 : 0;
          fails += tone.Audible() ? 8 : 0;
          fails += MsSince(o0) > 50.0 ? 16 : 0;
          tone.NoSound();
        }
        {
          // The destructor alone is bounded the same way.
          std::optional<Tone> other;
          other.emplace();
          other->Sound(150);
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          auto d0 = Clock::now();
          other.reset();
          fails += MsSince(d0) > Tone::kCloseWaitMs + 500.0 ? 32 : 0;
        }
        std::_Exit(fails);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace dk
