/*
 * Defines GL entry points that pass their name and arguments to Record, which appends them to the
 * one log behind RecordedGlCalls; a test clears that log, draws, then reads it back.
 */
#include "gl_call_recorder.h"

#include <GL/gl.h>

#include <ostream>

bool operator==(const GlCall& a, const GlCall& b)
{
    return a.name == b.name && a.args == b.args;
}

void PrintTo(const GlCall& call, std::ostream* out)
{
    *out << call.name << "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) *out << (i ? ", " : "") << call.args[i];
    *out << ")";
}

std::vector<GlCall>& RecordedGlCalls()
{
    // Built on first use and kept until the process ends, so calls pile up until cleared.
    static std::vector<GlCall> calls;
    return calls;
}

void ClearRecordedGlCalls()
{
    RecordedGlCalls().clear();
}

namespace {

void Record(const char* name, std::vector<double> args)
{
    RecordedGlCalls().push_back({name, std::move(args)});
}

}  // namespace

extern "C" {

void GLAPIENTRY glLineWidth(GLfloat width)
{
    Record("glLineWidth", {width});
}

void GLAPIENTRY glBegin(GLenum mode)
{
    // Braces reject an implicit GLenum to double conversion as narrowing.
    Record("glBegin", {static_cast<double>(mode)});
}

void GLAPIENTRY glEnd(void)
{
    Record("glEnd", {});
}

void GLAPIENTRY glNormal3f(GLfloat nx, GLfloat ny, GLfloat nz)
{
    Record("glNormal3f", {nx, ny, nz});
}

void GLAPIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    Record("glVertex3f", {x, y, z});
}

}  // extern "C"
