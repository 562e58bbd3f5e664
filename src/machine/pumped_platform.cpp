// The platform operations shared by the front ends that wait in one pump.
#include "machine/pumped_platform.hpp"

#include <time.h>

#include <algorithm>

namespace dk {

int64_t MonotonicNs() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

TimeOfDay LocalTimeOfDay() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local {};
  ::localtime_r(&ts.tv_sec, &local);
  TimeOfDay t;
  t.hour = static_cast<uint16_t>(local.tm_hour);
  t.minute = static_cast<uint16_t>(local.tm_min);
  t.second = static_cast<uint16_t>(std::min(local.tm_sec, 59));  // no leap second
  t.hundredths = static_cast<uint16_t>(ts.tv_nsec / 10000000);
  return t;
}

void EventPump::SetCourseTone(int hz) {
  course_hz = hz;
  UpdateTone(MonotonicNs() / 1000000);
}

void EventPump::AddKeys(std::string_view typed, int64_t now_ms) {
  keys.Add(typed, now_ms);
  UpdateTone(now_ms);
}

void EventPump::UpdateTone(int64_t now_ms) {
  int hz = keys.ToneHz(now_ms, course_hz);
  if (hz == sounding_hz) return;
  sounding_hz = hz;
  DeviceTone(hz);
}

// Input looked at less than this long ago counts as looked at now.
constexpr int64_t kFreshInputNs = 1'000'000;

uint8_t PumpedPlatform::ReadKey() {
  pump_->Start();
  pump_->Render();
  // Keys typed while others wait reach the buffer before one is taken, as a PC's
  // keyboard interrupt puts them there (an Esc after a paste acts next). Not
  // again for a key just read: what came since is at most a millisecond late.
  if (!pump_->keys.Empty()) {
    const int64_t now = MonotonicNs();
    if (pump_->looked_ns < 0 || now - pump_->looked_ns >= kFreshInputNs) pump_->Pump(now, false);
  }
  pump_->Pump(-1, true);
  return pump_->keys.Take();
}

bool PumpedPlatform::KeyPressed() {
  pump_->Start();
  pump_->CheckStop();
  if (!pump_->keys.Empty()) return true;
  pump_->Render();
  pump_->Pump(MonotonicNs(), true);  // the input looked at once, without waiting
  return !pump_->keys.Empty();
}

int64_t PumpedPlatform::WaitKey(int64_t timeout_ns) {
  pump_->Start();
  pump_->CheckStop();
  if (!pump_->keys.Empty()) return 0;
  const int64_t start = MonotonicNs();
  pump_->Render();
  pump_->Pump(timeout_ns < 0 ? -1 : start + timeout_ns, true);
  return MonotonicNs() - start;
}

void PumpedPlatform::Sound(int hz) {
  pump_->Start();
  pump_->SetCourseTone(std::max(hz, 0));
}

void PumpedPlatform::NoSound() { pump_->SetCourseTone(0); }

void PumpedPlatform::Delay(int ms) {
  pump_->Start();
  pump_->Render();
  pump_->Pump(MonotonicNs() + static_cast<int64_t>(std::max(ms, 0)) * 1000000, false);
}

}  // namespace dk
