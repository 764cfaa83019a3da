// A recording stand-in for the GL library, linked into a test binary in place
// of libGL: each GL entry point it defines appends its name and arguments to
// one log instead of drawing. Add entry points to gl_call_recorder.cpp as
// tests need them.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

struct GlCall {
    std::string name;          // e.g. "glVertex3f"
    std::vector<double> args;  // in declaration order; enums as their values
};

bool operator==(const GlCall& a, const GlCall& b);

// Printed by test failure messages.
void PrintTo(const GlCall& call, std::ostream* out);

std::vector<GlCall>& RecordedGlCalls();
void ClearRecordedGlCalls();
