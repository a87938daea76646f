// programs/common.hpp: what the command-line programs share.
//
// Progress and closing lines, strict parsing of counts, the repeatable pseudo-random GF(p^2)
// elements every test program draws, the test-local comparisons and printing, a cycle counter
// and checked allocation. The random elements come from the standard rand() generator, which no
// program seeds at start, so every run draws the same sequence.
#pragma once

#include <cstddef>
#include <cstdint>

#include <iso254/gf/fp2.hpp>

namespace iso254 {

// percent: (100 * i) / n in 64-bit arithmetic, so no count can overflow it. n must not be 0.
int percent(std::int64_t i, std::int64_t n);

// print_progress: the progress line of iteration i of n: "[%3d%%] Testing " followed by the
// printf-formatted subject, a flush, then "\r\033[K" (not flushed) so the next line overwrites it.
void print_progress(std::int64_t i, std::int64_t n, const char* subject_format, ...)
    __attribute__((format(printf, 3, 4)));

// count_or_usage: text as a count when it is a whole decimal number from 0 to 2^31 - 1
// (parse_count, programs/arguments.hpp); otherwise (a negative number included) the usage line on
// standard error and exit status 1.
std::int32_t count_or_usage(const char* text, const char* usage);

// reject_arguments: for a program that takes no arguments; with any (argc > 1) the usage line on
// standard error and exit status 1.
void reject_arguments(int argc, const char* usage);

// report_mismatch: prints the printf-formatted line (a newline is added) on standard output and
// ends the program with exit status 1 (after finish_output, programs/output.hpp). Used for the
// first failed check of a test program.
[[noreturn]] void report_mismatch(const char* format, ...) __attribute__((format(printf, 1, 2)));

// checked_calloc: calloc that stops the program with a message on standard error instead of
// returning null. Release with free().
void* checked_calloc(std::size_t count, std::size_t size);

// fp2_random: a = eight rand() values (re limb k, then im limb k, for k = 0..3) multiplied by
// the Montgomery one; then srand() with the low 32 bits of a.re limb 0, so each element seeds
// the next.
void fp2_random(fp2_t& a);

// fp2_isequal: fp_is_equal on the real parts and, only if they agree, on the imaginary parts.
bool fp2_isequal(fp2_t a, fp2_t b);

// fp2_isone: true iff a is (Montgomery one, 0); the limbs are tested in the order re[0], im[0],
// re[1], im[1], ..., stopping at the first mismatch.
bool fp2_isone(fp2_t a);

// fp2_print: "<name> = 0x<re, 64 hex digits> + i*0x<im, 64 hex digits>" in plain (not
// Montgomery) form, limbs from the most significant down.
void fp2_print(const char* name, fp2_t a);

// cpucycles: the processor's time-stamp counter.
std::uint64_t cpucycles();

}  // namespace iso254
