// The drill aimed at the learner's weakest keys: the sequence drill's screen,
// judging and results, with sequences built from the weak keys. Every run of
// characters between two spaces holds the weakest key; the others come in by how
// weak they are. Real words hold them where the word list has enough, random runs
// of the keys in play otherwise.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "keystats/keystats.hpp"

namespace dk {

// A key to practise: its key number in the keyboard model, and how weak it is
// (larger is weaker; the weights of the key model).
struct WeakKey {
  uint8_t key = 0;
  double weight = 0;
};

// The keys to practise in a course language, from the key model: its weak keys,
// weighted by their weakness. When no key with enough data is weak, the keys
// nearest to it (slow against the model's target, often wrong) stand in, weighted
// by how near they are. None when no key was typed kEnoughKeys times: too little data.
std::vector<WeakKey> WeakKeysOf(const keystats::KeyModel& model, bool english);

// At most this many keys are in play (the weakest), and at least this many: home-row
// letters join fewer weak keys, so that a sequence is never one key repeated.
inline constexpr std::size_t kMaxKeysInPlay = 8;
inline constexpr std::size_t kMinKeysInPlay = 4;
// Words holding the weakest key that the list must have before sequences are made
// of words.
inline constexpr std::size_t kMinWords = 10;
// Exercises in one drill, as in the sequence drills of the chapters.
inline constexpr int kWeakKeyExercises = 50;

// A small random source that gives the same numbers for the same seed everywhere.
class WeakKeyRandom {
 public:
  explicit WeakKeyRandom(uint64_t seed) : state_(seed) {}
  uint32_t Next();
  // 0 <= result < n; 0 when n <= 0.
  int Below(int n);
  // 0 <= result < 1.
  double Unit();

 private:
  uint64_t state_;
};

// The keys of the drill, weakest first: the given keys that have a legend in the
// course (not the space bar; each once, its largest weight), at most
// kMaxKeysInPlay of them; then home-row letters, each half as weighty as the
// lightest weak key, until there are kMinKeysInPlay. Ties go to the lower key number.
std::vector<WeakKey> KeysInPlay(std::span<const WeakKey> weak, bool english);

// The character a sequence shows for key number `key` (code page 862): its
// legend, English letters in lower case; 0 for a key with none.
uint8_t SequenceChar(uint8_t key, bool english);

// The words of a word list's UTF-8 text (one a line) that the course can use, in
// code page 862 and their order: only letters of the course's keyboard (English
// a-z in either case, taken in lower case; Hebrew letters), 2 to 10 of them, not
// all one letter.
std::vector<std::string> ParseWordList(std::string_view utf8, bool english);
// The same from the word list file of the course found as the practice files are
// (words.eng.txt, words.heb.txt); none when it cannot be read.
std::vector<std::string> LoadWordList(bool english);

// One sequence in reading order, code page 862, 21 to 40 characters (shorter only
// when the words holding the weakest key run out): runs separated by single blanks. Each run holds
// the weakest of `in_play` (its first): a word of `words` when at least kMinWords of them hold it
// (the more weak keys a word holds, the likelier), else 3 to 6 keys in play drawn by weight, no key
// twice in a row. `in_play` is KeysInPlay's result.
std::string BuildWeakSequence(std::span<const WeakKey> in_play, std::span<const std::string> words,
                              bool english, WeakKeyRandom& random);

// The sequence as the drill shows it: reading order for English, reversed for
// Hebrew (typed from its right end).
std::string ScreenOrder(std::string reading, bool english);

// The title box's texts: EXECNM (the keys in play, weakest first in reading
// order, right-aligned against the text) and the text after it ("weak keys:").
std::string WeakKeysTitle(std::span<const WeakKey> in_play, bool english);
extern const std::string_view kWeakKeysTitleText;

// Runs the drill in the course language: ENGHEB, the title and the parameters
// set, kWeakKeyExercises exercises of sequences from `in_play` and `words`
// (random from `seed`), results recorded as the weak-key drill's.
void RunWeakKeyDrill(std::span<const WeakKey> in_play, bool english,
                     std::span<const std::string> words, uint64_t seed);

// The program of --weak-keys: the shared variables, the random generator and the
// legend vectors set up as at start-up, the word list of the course loaded, the
// drill on a clear screen; the exit code (0).
int RunWeakKeyProgram(std::span<const WeakKey> weak, bool english);

}  // namespace dk
