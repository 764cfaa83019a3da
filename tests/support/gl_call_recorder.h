// A recording stand-in for the GL library, linked into a test binary in place
// of libGL: each GL entry point it defines appends its name and arguments to
// one log instead of drawing. Add entry points to gl_call_recorder.cpp as
// tests need them.
//
// Array arguments are logged by value (a light colour as its four floats, a
// matrix as its sixteen). Beside the log the recorder keeps the two matrix
// stacks the way GL does, so glGetFloatv of GL_MODELVIEW_MATRIX or
// GL_PROJECTION_MATRIX returns what the calls so far have built.
#pragma once

#include <GL/gl.h>

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

struct GlCall {
    std::string name;         // e.g. "glVertex3f"
    std::vector<double> args; // in declaration order; enums as their values
};

bool operator==(const GlCall& a, const GlCall& b);

// Printed by test failure messages.
void PrintTo(const GlCall& call, std::ostream* out);

std::vector<GlCall>& RecordedGlCalls();
void ClearRecordedGlCalls();

// Appends a call to the log; for test stand-ins of other libraries' functions
// (a platform call, a drawing routine) that belong in the same stream.
void RecordGlCall(const char* name, std::vector<double> args);

// While off, calls are not logged (the log's own allocations stay out of a
// measurement); the matrix stacks still follow them. On by default.
void SetGlCallRecording(bool on);

// While on, normals and vertices between glBegin and glEnd are counted, not
// logged one by one: glEnd is preceded by one entry "vertices" with the
// numbers of normals and of vertices sent since glBegin. For tests that check
// where a mesh of many thousand vertices goes in a stream, not each vertex.
// Off by default.
void SetGlVertexCounting(bool on);

// Both stacks back to one identity matrix, the mode back to GL_MODELVIEW, as
// in a new context. Does not touch the log.
void ResetRecordedGlState();

// What glGenLists returns from now on (1 at start); 0 is its failure.
void SetGlGenListsResult(GLuint first);

using GlMatrix = std::array<float, 16>; // column order, as GL keeps it

GLenum RecordedMatrixMode();
// The top of the stack of GL_MODELVIEW or GL_PROJECTION, and its depth.
GlMatrix RecordedMatrix(GLenum mode);
int RecordedMatrixStackDepth(GLenum mode);
