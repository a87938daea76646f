// gf/cpu_check.hpp (internal): does this CPU run the bmi2 GF(p) core?
//
// The bmi2 core (ISO254_GF_BMI2) is inline assembly with MULX (BMI2) and ADCX/ADOX (ADX), compiled
// into the library and into every consumer through the inline field operations. A library built
// with it checks the CPU when the program starts (a constructor in gf/fp.cpp) and stops with one
// line naming what is missing instead of dying of SIGILL at the first product. Nothing here runs
// a BMI2 or ADX instruction.
#pragma once

namespace iso254::gf_detail {

// The CPU features the bmi2 core needs, as CPUID reports them (leaf 7, subleaf 0: EBX bit 8 is
// BMI2, bit 19 is ADX). Both false when the CPU has no leaf 7 or is not x86-64. Under valgrind,
// whose virtual CPU runs ADX but does not report it, ADX counts as present.
struct bmi2_core_features {
  bool has_bmi2;
  bool has_adx;
};
bmi2_core_features detect_bmi2_core_features();

// nullptr if a CPU with these features runs the bmi2 core; otherwise the line (without newline)
// that names the missing features and the portable build, e.g.
// "iso254: this build uses the bmi2 GF(p) core, but this CPU lacks ADX; rebuild with
// -DISO254_BACKEND=portable". The strings are static.
const char* bmi2_core_missing_features_message(bool has_bmi2, bool has_adx);

// For a message (not nullptr): writes it and a newline to standard error and ends the process
// with std::_Exit(1), running no exit handlers. Returns for nullptr.
void exit_with_message_if(const char* message);

// exit_with_message_if the message of the detected features: ends the process if this CPU cannot
// run the bmi2 core.
void exit_unless_cpu_runs_bmi2_core();

}  // namespace iso254::gf_detail
