/*
 * Defines GL entry points that append their name and arguments to one process-wide log; the matrix
 * calls also work out their result on two small matrix stacks. A matrix call logs first and then
 * changes its stack, so the matrices follow the calls even while logging is off. The log, the
 * switches and the stacks are globals without locking, so a setting made by one test is still
 * there for the next. Clearing the log and resetting the matrices are separate steps, and neither
 * touches the logging switch, the counting switch or the glGenLists result.
 */
#include "tests/support/gl_call_recorder.h"

#include "tests/support/rotation_matrix.h"

#include <ostream>

bool operator==(const GlCall& a, const GlCall& b)
{
    // The doubles are compared exactly. A GLfloat 0.1f is logged as that float widened, which is
    // not the double 0.1, so an expected value must be written as a float too. A NaN argument
    // makes a call unequal even to itself.
    return a.name == b.name && a.args == b.args;
}

void PrintTo(const GlCall& call, std::ostream* out)
{
    *out << call.name << "(";
    // Nine significant digits tell any two floats apart, so float arguments that differ also print
    // differently. The stream's own precision is put back below.
    const auto precision = out->precision(9);
    for (std::size_t i = 0; i < call.args.size(); ++i) *out << (i ? ", " : "") << call.args[i];
    out->precision(precision);
    *out << ")";
}

std::vector<GlCall>& RecordedGlCalls()
{
    // Built on first use, so a call made from another file's static initialiser finds a live log.
    static std::vector<GlCall> calls;
    return calls;
}

void ClearRecordedGlCalls()
{
    RecordedGlCalls().clear();
}

namespace {

bool recording = true;

bool countingVertices = false;
int normalsSinceBegin = 0;
int verticesSinceBegin = 0;

GLuint genListsResult = 1;

// Deep enough for any bracket a test makes; fixed so that following the
// stacks never allocates.
constexpr int stackCapacity = 32;

// The top is entries[depth - 1]. depth stays between 1 and stackCapacity, so there is a matrix to
// read at any time.
struct MatrixStack {
    GlMatrix entries[stackCapacity];
    int depth;
};

constexpr GlMatrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

MatrixStack modelviewStack = {{identity}, 1};
MatrixStack projectionStack = {{identity}, 1};
GLenum matrixMode = GL_MODELVIEW;

MatrixStack& StackOf(GLenum mode)
{
    // Every mode other than GL_PROJECTION maps to the modelview stack.
    return mode == GL_PROJECTION ? projectionStack : modelviewStack;
}

GlMatrix& Current()
{
    MatrixStack& stack = StackOf(matrixMode);
    return stack.entries[stack.depth - 1];
}

// current = current * m, in float as GL does it.
void MultiplyCurrent(const GlMatrix& m)
{
    const GlMatrix a = Current();
    GlMatrix product;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            // Column order puts row r of column c at index 4 * c + r. With the identity in a and a
            // translation by (5, 0, 0) in m, product[12] is a[0] * 5 + a[4] * 0 + a[8] * 0 + a[12]
            // * 1 = 5. With m on the right, the latest call acts on a vertex first.
            for (int k = 0; k < 4; ++k) sum += a[4 * k + row] * m[4 * column + k];
            product[4 * column + row] = sum;
        }
    }
    Current() = product;
}

// Callers test `recording` first, so that not even the arguments are built
// while it is off.
void Record(const char* name, std::vector<double> args)
{
    RecordedGlCalls().push_back({name, std::move(args)});
}

std::vector<double> Values(const GLfloat* values, int count)
{
    // Widening a float to double is exact, so the log holds the very value that was passed.
    return std::vector<double>(values, values + count);
}

// The number of floats glLightfv may read from its pointer. Too high a number would read past the
// caller's array, so a scalar such as GL_SPOT_EXPONENT must reach the default of one.
int LightValueCount(GLenum pname)
{
    switch (pname) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_POSITION:
        return 4;
    case GL_SPOT_DIRECTION:
        return 3;
    default:
        return 1;
    }
}

// The same for glMaterialfv; here GL_SHININESS is the scalar that takes the default.
int MaterialValueCount(GLenum pname)
{
    switch (pname) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_EMISSION:
    case GL_AMBIENT_AND_DIFFUSE:
        return 4;
    case GL_COLOR_INDEXES:
        return 3;
    default:
        return 1;
    }
}

} // namespace

void RecordGlCall(const char* name, std::vector<double> args)
{
    if (recording) Record(name, std::move(args));
}

void SetGlCallRecording(bool on)
{
    recording = on;
}

void SetGlVertexCounting(bool on)
{
    // The counters are left alone, as glBegin zeroes them. Switched on in the middle of a block,
    // the next glEnd reports only what was sent after the switch.
    countingVertices = on;
}

void ResetRecordedGlState()
{
    // Entries above the bottom one keep their old values; a push overwrites an entry before it
    // becomes the top, so they are not read.
    modelviewStack.entries[0] = identity;
    modelviewStack.depth = 1;
    projectionStack.entries[0] = identity;
    projectionStack.depth = 1;
    matrixMode = GL_MODELVIEW;
}

void SetGlGenListsResult(GLuint first)
{
    genListsResult = first;
}

GLenum RecordedMatrixMode()
{
    return matrixMode;
}

GlMatrix RecordedMatrix(GLenum mode)
{
    const MatrixStack& stack = StackOf(mode);
    return stack.entries[stack.depth - 1];
}

int RecordedMatrixStackDepth(GLenum mode)
{
    return StackOf(mode).depth;
}

extern "C" {

void GLAPIENTRY glLineWidth(GLfloat width)
{
    if (recording) Record("glLineWidth", {width});
}

void GLAPIENTRY glBegin(GLenum mode)
{
    // Zeroed with recording and counting off as well, so a count never carries over from an
    // earlier block.
    normalsSinceBegin = 0;
    verticesSinceBegin = 0;
    if (recording) Record("glBegin", {static_cast<double>(mode)});
}

void GLAPIENTRY glEnd(void)
{
    if (!recording) return;
    // The totals go in ahead of glEnd: a counted triangle with one normal is logged as glBegin,
    // vertices(1, 3), glEnd.
    if (countingVertices) {
        Record("vertices",
               {static_cast<double>(normalsSinceBegin), static_cast<double>(verticesSinceBegin)});
    }
    Record("glEnd", {});
}

void GLAPIENTRY glNormal3f(GLfloat nx, GLfloat ny, GLfloat nz)
{
    // Counts go up even while recording is off. Only totals are kept, so the order of normals
    // among the vertices is lost.
    if (countingVertices) {
        ++normalsSinceBegin;
    } else if (recording) {
        Record("glNormal3f", {nx, ny, nz});
    }
}

void GLAPIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    if (countingVertices) {
        ++verticesSinceBegin;
    } else if (recording) {
        Record("glVertex3f", {x, y, z});
    }
}

void GLAPIENTRY glEnable(GLenum cap)
{
    if (recording) Record("glEnable", {static_cast<double>(cap)});
}

void GLAPIENTRY glDisable(GLenum cap)
{
    if (recording) Record("glDisable", {static_cast<double>(cap)});
}

void GLAPIENTRY glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
    if (recording) Record("glClearColor", {red, green, blue, alpha});
}

void GLAPIENTRY glClear(GLbitfield mask)
{
    if (recording) Record("glClear", {static_cast<double>(mask)});
}

void GLAPIENTRY glFlush(void)
{
    if (recording) Record("glFlush", {});
}

void GLAPIENTRY glPolygonMode(GLenum face, GLenum mode)
{
    if (recording) Record("glPolygonMode", {static_cast<double>(face), static_cast<double>(mode)});
}

void GLAPIENTRY glFogi(GLenum pname, GLint param)
{
    if (recording) Record("glFogi", {static_cast<double>(pname), static_cast<double>(param)});
}

void GLAPIENTRY glFogf(GLenum pname, GLfloat param)
{
    if (recording) Record("glFogf", {static_cast<double>(pname), param});
}

void GLAPIENTRY glFogfv(GLenum pname, const GLfloat* params)
{
    if (!recording) return;
    std::vector<double> args = {static_cast<double>(pname)};
    // A fog colour has four values. Any other parameter reads one float, since the caller may
    // point at a single variable.
    const std::vector<double> values = Values(params, pname == GL_FOG_COLOR ? 4 : 1);
    args.insert(args.end(), values.begin(), values.end());
    Record("glFogfv", std::move(args));
}

void GLAPIENTRY glLightModeli(GLenum pname, GLint param)
{
    if (recording)
        Record("glLightModeli", {static_cast<double>(pname), static_cast<double>(param)});
}

void GLAPIENTRY glLightfv(GLenum light, GLenum pname, const GLfloat* params)
{
    if (!recording) return;
    std::vector<double> args = {static_cast<double>(light), static_cast<double>(pname)};
    const std::vector<double> values = Values(params, LightValueCount(pname));
    args.insert(args.end(), values.begin(), values.end());
    Record("glLightfv", std::move(args));
}

void GLAPIENTRY glMaterialf(GLenum face, GLenum pname, GLfloat param)
{
    if (recording)
        Record("glMaterialf", {static_cast<double>(face), static_cast<double>(pname), param});
}

void GLAPIENTRY glMaterialfv(GLenum face, GLenum pname, const GLfloat* params)
{
    if (!recording) return;
    std::vector<double> args = {static_cast<double>(face), static_cast<double>(pname)};
    const std::vector<double> values = Values(params, MaterialValueCount(pname));
    args.insert(args.end(), values.begin(), values.end());
    Record("glMaterialfv", std::move(args));
}

void GLAPIENTRY glClipPlane(GLenum plane, const GLdouble* equation)
{
    // Logged as passed. GL carries the plane into eye coordinates with the modelview matrix of
    // this moment, so the place of this entry among the matrix calls matters.
    if (recording)
        Record("glClipPlane",
               {static_cast<double>(plane), equation[0], equation[1], equation[2], equation[3]});
}

void GLAPIENTRY glMatrixMode(GLenum mode)
{
    if (recording) Record("glMatrixMode", {static_cast<double>(mode)});
    // Set with recording off too, since the matrix calls that follow pick their stack by it.
    matrixMode = mode;
}

void GLAPIENTRY glLoadIdentity(void)
{
    if (recording) Record("glLoadIdentity", {});
    Current() = identity;
}

void GLAPIENTRY glPushMatrix(void)
{
    if (recording) Record("glPushMatrix", {});
    MatrixStack& stack = StackOf(matrixMode);
    if (stack.depth < stackCapacity) { // GL ignores an overflowing push
        // The new top starts as a copy, so later calls build on the same matrix and a pop brings
        // the old one back unchanged.
        stack.entries[stack.depth] = stack.entries[stack.depth - 1];
        ++stack.depth;
    }
}

void GLAPIENTRY glPopMatrix(void)
{
    if (recording) Record("glPopMatrix", {});
    MatrixStack& stack = StackOf(matrixMode);
    if (stack.depth > 1) --stack.depth; // and an underflowing pop
}

void GLAPIENTRY glMultMatrixf(const GLfloat* m)
{
    if (recording) Record("glMultMatrixf", Values(m, 16));
    GlMatrix matrix;
    for (int i = 0; i < 16; ++i) matrix[i] = m[i];
    MultiplyCurrent(matrix);
}

void GLAPIENTRY glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    if (recording) Record("glRotatef", {angle, x, y, z});
    // A zero axis gives no direction to turn about; the call is logged but the matrix stays as it
    // is.
    if (x == 0.0f && y == 0.0f && z == 0.0f) return;
    const std::array<double, 16> r = AxisAngleRotation<double>(angle, x, y, z);
    GlMatrix matrix;
    for (int i = 0; i < 16; ++i) matrix[i] = static_cast<float>(r[i]);
    MultiplyCurrent(matrix);
}

void GLAPIENTRY glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top,
                        GLdouble nearVal, GLdouble farVal)
{
    if (recording) Record("glOrtho", {left, right, bottom, top, nearVal, farVal});
    GlMatrix matrix = identity;
    // With left 0 and right 200 the scale is 2 / 200 = 0.01 and matrix[12] is -200 / 200 = -1, so
    // x = 0 lands on -1 and x = 200 on 1.
    matrix[0] = static_cast<float>(2.0 / (right - left));
    matrix[5] = static_cast<float>(2.0 / (top - bottom));
    // Near and far are distances along -z, hence the minus. With 1 and 3 the scale is -1 and
    // matrix[14] is -2: z = -1 gives -1 and z = -3 gives 1.
    matrix[10] = static_cast<float>(-2.0 / (farVal - nearVal));
    matrix[12] = static_cast<float>(-(right + left) / (right - left));
    matrix[13] = static_cast<float>(-(top + bottom) / (top - bottom));
    matrix[14] = static_cast<float>(-(farVal + nearVal) / (farVal - nearVal));
    // Multiplied onto the current matrix, so two calls without glLoadIdentity between them
    // compound.
    MultiplyCurrent(matrix);
}

// Only the two matrices are answered; any other query leaves params alone.
void GLAPIENTRY glGetFloatv(GLenum pname, GLfloat* params)
{
    if (recording) Record("glGetFloatv", {static_cast<double>(pname)});
    // Both mode values are nonzero, which leaves 0 free for a query without an answer. The answer
    // comes from the stack asked for, whatever the current matrix mode is.
    const GLenum mode = pname == GL_MODELVIEW_MATRIX    ? GL_MODELVIEW
                        : pname == GL_PROJECTION_MATRIX ? GL_PROJECTION
                                                        : 0;
    if (mode == 0) return;
    const GlMatrix matrix = RecordedMatrix(mode);
    for (int i = 0; i < 16; ++i) params[i] = matrix[i];
}

// Display lists are only logged: what a list would hold shows in the log
// between glNewList and glEndList, and glCallList replays nothing.
GLuint GLAPIENTRY glGenLists(GLsizei range)
{
    if (recording) Record("glGenLists", {static_cast<double>(range)});
    // The same number on each call, whatever the range, until SetGlGenListsResult changes it.
    return genListsResult;
}

void GLAPIENTRY glNewList(GLuint list, GLenum mode)
{
    // Nothing is held back for the list: calls up to glEndList are logged and move the matrix
    // stacks at once, whatever the mode.
    if (recording) Record("glNewList", {static_cast<double>(list), static_cast<double>(mode)});
}

void GLAPIENTRY glEndList(void)
{
    if (recording) Record("glEndList", {});
}

void GLAPIENTRY glCallList(GLuint list)
{
    if (recording) Record("glCallList", {static_cast<double>(list)});
}

} // extern "C"
