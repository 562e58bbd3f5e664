// Makes a progress database of a year of practice, one hour a day, written
// through the program's own store (one transaction per result, the keys with
// their row) so that the file is what a learner's would be. For the size of a
// year of keys and for benchmarks that read one (the report).
//
//   build/bench/make_year_db OUT.sqlite [--keys N] [--days N] [--end YYYY-MM-DD] [--seed N]
//
// --keys: the judged keys in all (3 000 000, about an hour a day for a year);
// --days: the days practised (365), one session a day ending on --end (today,
// UTC, by default); --seed: the random draws (1), the same file for the same
// arguments. OUT must not exist. Prints the results, the keys and the file's size.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "machine/keystrokes.hpp"
#include "machine/results.hpp"
#include "progress/report.hpp"
#include "progress/store.hpp"

namespace {

using dk::KeyStroke;
using dk::Result;

// The keys of the four rows (key numbers 1 to 40) and the space bar.
constexpr int kRowKeys = 40;

struct Learner {
  std::mt19937 rng;
  double progress = 0;  // 0 at the start of the year, 1 at its end

  double Uniform() { return std::uniform_real_distribution<double>(0, 1)(rng); }
  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  // The time of a right key: slower and more spread early in the year.
  int KeyMs() {
    const double mean = 520 - 300 * progress;  // 115 to 270 keys a minute
    std::lognormal_distribution<double> d(std::log(mean), 0.35);
    return static_cast<int>(d(rng));
  }
  double ErrorRate() { return 0.09 - 0.05 * progress; }

  // One judged key for the character on key `key` (code page 862 byte `ch`);
  // `after_error`: the key before was wrong, its tone (400 ms) came first.
  KeyStroke Judge(int key, uint8_t ch, bool wrong, bool after_error) {
    KeyStroke k;
    k.expected_key = static_cast<uint8_t>(key);
    k.expected_char = ch;
    k.right = !wrong;
    if (wrong) {
      // A neighbour on the same row, most of the time.
      int other = key == dk::kSpaceKey ? Between(31, 40) : key + (Uniform() < 0.5 ? -1 : 1);
      if (other < 1 || other > kRowKeys) other = key == 1 ? 2 : key - 1;
      k.typed_key = static_cast<uint8_t>(other);
      k.typed_char = static_cast<uint8_t>(other <= 10 ? '0' + other % 10 : 0x80 + other % 27);
    } else {
      k.typed_key = k.expected_key;
      k.typed_char = ch;
    }
    k.ms = dk::ClampKeyMs(KeyMs() + (after_error ? 400 : 0));
    return k;
  }

  // The keys of one character typed until right or given up after four.
  void Character(int key, std::vector<KeyStroke>& keys, int& errors) {
    const uint8_t ch = key == dk::kSpaceKey ? ' ' : static_cast<uint8_t>(0x80 + key % 27);
    bool after_error = false;
    for (int miss = 0; miss < 4; ++miss) {
      const bool wrong = Uniform() < ErrorRate();
      keys.push_back(Judge(key, ch, wrong, after_error));
      if (!wrong) return;
      ++errors;
      after_error = true;
    }
  }
};

// Seconds since 1970 of a UTC 'YYYY-MM-DD'.
int64_t DaySeconds(const std::string& date) {
  std::optional<long> day = dk::progress::DayNumber(date);
  return day ? *day * 86400 : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: make_year_db OUT.sqlite [--keys N] [--days N] [--end YYYY-MM-DD]"
                 " [--seed N]\n");
    return 2;
  }
  const std::string out = argv[1];
  long total_keys = 3000000;
  int days = 365;
  unsigned seed = 1;
  int64_t end_day = std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count() /
                    86400 * 86400;
  for (int a = 2; a + 1 < argc; a += 2) {
    if (std::strcmp(argv[a], "--keys") == 0) total_keys = std::atol(argv[a + 1]);
    if (std::strcmp(argv[a], "--days") == 0) days = std::max(1, std::atoi(argv[a + 1]));
    if (std::strcmp(argv[a], "--seed") == 0) seed = static_cast<unsigned>(std::atol(argv[a + 1]));
    if (std::strcmp(argv[a], "--end") == 0) end_day = DaySeconds(argv[a + 1]);
  }
  struct stat st {};
  if (::stat(out.c_str(), &st) == 0) {
    std::fprintf(stderr, "make_year_db: %s exists\n", out.c_str());
    return 1;
  }
  if (end_day < 0 || total_keys <= 0) {
    std::fprintf(stderr, "make_year_db: bad --end or --keys\n");
    return 2;
  }

  Learner learner{std::mt19937(seed)};
  long keys_written = 0, results = 0;
  {
    dk::progress::SqliteResultStore store(out);
    for (int d = 0; d < days; ++d) {
      learner.progress = static_cast<double>(d) / days;
      const long day_keys = (total_keys - keys_written) / (days - d);
      // The session starts in the afternoon or evening, UTC.
      int64_t now = end_day - static_cast<int64_t>(days - 1 - d) * 86400 + 14 * 3600 +
                    learner.Between(0, 6 * 3600);
      const bool english = learner.Uniform() < 0.3;
      int number = 0;
      long keys_today = 0;
      while (keys_today < day_keys) {
        Result r;
        r.english = english;
        r.front_end = learner.Uniform() < 0.8 ? "terminal" : "window";
        r.number = number++ % 4 + 1;
        const double pick = learner.Uniform();
        if (pick < 0.15) {
          // A key-location series: twenty trials, one key each.
          r.drill = Result::Drill::kKeyLocation;
          r.level = learner.Between(1, 3);
          if (r.level == 1) {
            r.row = learner.Between(1, 4);
            r.side = learner.Uniform() < 0.5 ? 'R' : 'L';
          }
          bool after_error = false;
          for (int t = 0; t < 20; ++t) {
            const int key = learner.Between(1, kRowKeys);
            const bool wrong = learner.Uniform() < learner.ErrorRate() * 1.5;
            dk::KeyStroke k =
                learner.Judge(key, static_cast<uint8_t>(0x80 + key % 27), wrong, after_error);
            k.ms = dk::ClampKeyMs(k.ms + 700);  // finding the key takes longer
            r.keystrokes.push_back(k);
            r.errors += wrong ? 1 : 0;
            after_error = wrong;
          }
          r.keys = 20;
          r.success_percent = (20 - r.errors) * 5.0;
        } else {
          // A sequence exercise (21 to 40 random keys) or a practice line (up to 41).
          const bool practice = pick < 0.55;
          r.drill = practice ? Result::Drill::kTextPractice : Result::Drill::kSequence;
          r.level = practice ? learner.Between(1, 10) : learner.Between(1, 2);
          if (!practice && r.level == 1) {
            r.row = learner.Between(1, 4);
            r.side = learner.Uniform() < 0.5 ? 'R' : 'L';
          }
          const int length = practice ? learner.Between(28, 41) : learner.Between(21, 40);
          for (int c = 0; c < length; ++c) {
            const bool space = practice ? learner.Uniform() < 0.18 : learner.Uniform() < 0.12;
            int key = space ? dk::kSpaceKey : learner.Between(11, kRowKeys);
            if (!practice && r.level == 1 && !space) {
              key = (r.row - 1) * 10 + (r.side == 'R' ? 6 : 1) + learner.Between(0, 4);
            }
            learner.Character(key, r.keystrokes, r.errors);
          }
          r.keys = length;
          r.success_percent = 100.0 * (length - r.errors) / length;
          long ms = 0;
          for (const dk::KeyStroke& k : r.keystrokes) ms += k.ms;
          r.seconds = static_cast<int>((ms + 500) / 1000);
          if (*r.seconds > 0) r.rate = 60 * length / *r.seconds;
        }
        long ms = 0;
        for (const dk::KeyStroke& k : r.keystrokes) ms += k.ms;
        now += (ms + 999) / 1000 + learner.Between(1, 4);  // the prompt between exercises
        r.ended_at = now;
        keys_today += static_cast<long>(r.keystrokes.size());
        keys_written += static_cast<long>(r.keystrokes.size());
        store.Record(r);
        ++results;
      }
    }
    if (!store.Failure().empty()) {
      std::fprintf(stderr, "make_year_db: %s\n", store.Failure().c_str());
      return 1;
    }
  }
  if (::stat(out.c_str(), &st) != 0) return 1;
  std::printf("%s: %ld results, %ld keys over %d days, %.2f MB (%lld bytes)\n", out.c_str(),
              results, keys_written, days, static_cast<double>(st.st_size) / 1e6,
              static_cast<long long>(st.st_size));
  return 0;
}
