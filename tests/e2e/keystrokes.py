"""The program's stored form of judged keys (machine/keystrokes.hpp), for tests that
make fixtures of it or read it back: per key the expected and the typed character
(code page 862), then 24 bits, low byte first: the expected key (bits 0-5), the
typed key (6-11), right (12) and the milliseconds (13-23); 2047 there means the
milliseconds follow in two more bytes."""

import struct

LONG_PAUSE = 2047


def encode_key(expected_key, expected, typed_key, typed, right, ms):
    """The bytes of one key; `expected` and `typed` are code page 862 bytes (ints)."""
    bits = expected_key | typed_key << 6 | (1 if right else 0) << 12 | min(ms, LONG_PAUSE) << 13
    out = bytes([expected, typed]) + bits.to_bytes(3, "little")
    return out + struct.pack("<H", ms) if ms >= LONG_PAUSE else out


def decode_keys(blob):
    """The keys of the bytes as (expected key, expected, typed key, typed, right, ms)
    tuples; ValueError for bytes that are not such keys."""
    keys, i = [], 0
    while i < len(blob):
        if len(blob) - i < 5:
            raise ValueError("the bytes end inside a key at %d" % i)
        bits = int.from_bytes(blob[i + 2:i + 5], "little")
        ms = bits >> 13
        if ms == LONG_PAUSE:
            if len(blob) - i < 7:
                raise ValueError("the bytes end inside a pause at %d" % i)
            ms = struct.unpack("<H", blob[i + 5:i + 7])[0]
        keys.append((bits & 63, blob[i], bits >> 6 & 63, blob[i + 1], bits >> 12 & 1, ms))
        i += 7 if bits >> 13 == LONG_PAUSE else 5
    return keys
