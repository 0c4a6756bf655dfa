// qx_test_kesasm: a test-only assembler for Kes classes.
//
// Turns instruction lines into a class record the way the compiler hands one
// to the machine: instructions with operand texts in the operand-name table,
// labels, own variables and the three data blocks, then the end of a
// compilation (qx_kes_finishprecompilation), which inserts the class and
// links every class through the linker's first-link path.
//
// Lines (one statement each; "//" starts a comment):
//   label name            or   name:        label of the next instruction
//   dim name, int|float|void [, value]       own variable "class::name"
//   conststring name, text                   named string of the string block
//   labeldata name / dataint v / datafloat f / datavoid v     word block
//   labeldatabyte name / databyte v [, v ...] / datastring text  byte block
//   mnemonic op, op, ...                     an instruction of qx_kesinstr.h
// An operand written base.suffix or base.offset.suffix (suffix one of int,
// float, long, void, int8 ... float64) is a typed element of base. The
// instruction's line is its line number in the text (1-based).
#pragma once

#include <cstdint>
#include <string>

#include "qx_kes.h"

// The linked class, or null with a message in *error for a line that does
// not assemble. The class belongs to the machine (free with qx_kes_free or
// qx_kes_freeall); registers and stacks of 256 entries exist afterwards.
qx_tkesclass* qx_test_kesasm(const char* name, const char* source, std::string* error = nullptr);
