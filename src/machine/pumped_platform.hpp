// The platform operations of a front end that keeps its keys in the PC's key
// buffer and does all its waiting in one place, its pump: the terminal and the
// window. The front end provides the pump; the operations on top of it, and the
// clock they read, are the same for both.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/key_buffer.hpp"
#include "machine/platform.hpp"

namespace dk {

// The monotonic clock the pumps and their deadlines are in, in nanoseconds.
int64_t MonotonicNs();
// The time of day of the system's clock, in local time.
TimeOfDay LocalTimeOfDay();

class EventPump {
 public:
  virtual ~EventPump() = default;
  // Takes the screen over at the first use; later calls do nothing.
  virtual void Start() = 0;
  // Ends the program (ProgramStop) when a stop (Ctrl-C, a signal, the window
  // closed) is pending.
  virtual void CheckStop() = 0;
  // Shows what changed on the console.
  virtual void Render() = 0;
  // Takes input into `keys` until `until_ns` on MonotonicNs (-1: no limit),
  // keeping the screen's blink and the tone (UpdateTone at the beep's end); with
  // `until_key`, returns as soon as a key is waiting.
  virtual void Pump(int64_t until_ns, bool until_key) = 0;
  // Starts (hz > 0) or stops the tone device.
  virtual void DeviceTone(int hz) = 0;

  // The course's tone: hz (0 or less: silence) from now on.
  void SetCourseTone(int hz);
  // Keys typed at `now_ms`; a key that does not fit beeps.
  void AddKeys(std::string_view typed, int64_t now_ms);
  // Sounds what the course asks for, or the key buffer's beep over it.
  void UpdateTone(int64_t now_ms);
  // True while the key buffer's beep sounds instead of the course's tone.
  bool Beeping() const { return sounding_hz != course_hz; }
  // Forgets the tone, as after the device was given back.
  void ForgetTone() { course_hz = sounding_hz = 0; }

  KeyBuffer keys;
  // When the pump last took in the front end's input (MonotonicNs; -1: never).
  int64_t looked_ns = -1;

 protected:
  int sounding_hz = 0;  // the tone the device plays

 private:
  int course_hz = 0;  // the tone the course asks for
};

class PumpedPlatform : public Platform {
 public:
  uint8_t ReadKey() override;
  bool KeyPressed() override;
  int64_t WaitKey(int64_t timeout_ns) override;
  void Sound(int hz) override;
  void NoSound() override;
  void Delay(int ms) override;
  TimeOfDay GetTime() override { return LocalTimeOfDay(); }
  int64_t MonotonicMs() override { return MonotonicNs() / 1000000; }

 protected:
  // The pump must outlive every call; a derived class sets it in its constructor.
  void SetPump(EventPump* pump) { pump_ = pump; }

 private:
  EventPump* pump_ = nullptr;
};

}  // namespace dk
