// The GL 1.1 entry points of the subset, by their C names. State commands
// given between glNewList and glEndList are kept in the list, as GL compiles
// them; glBegin/glEnd batches in a list become WebGL buffers, drawn by
// glCallList with the state of that moment.
#include <GL/gl.h>

#include <utility>

#include "platform/web/gl/fixed_function.h"
#include "platform/web/gl/gl_subset.h"

namespace webgl_subset {

namespace {

// The entry points below share this one state. Commands kept in lists name it directly instead of
// capturing it, so a replay reads and changes the state of its own moment, not that of compile
// time.
FixedFunctionState state;
// Has meaning only while state.compiled is set: glNewList stores it, Run and glEnd read it.
GLenum listMode = GL_COMPILE;

// Runs a command, or keeps it in the list being compiled (and runs it too
// under GL_COMPILE_AND_EXECUTE).
template <typename Command>
void Run(Command command)
{
    if (state.compiled != nullptr) {
        // The command is copied into the list, so its captures must be values: a pointer given by
        // the caller may be stale by the time of a replay.
        state.compiled->commands.emplace_back(command);
        if (listMode != GL_COMPILE_AND_EXECUTE) return;
    }
    command();
}

Matrix& CurrentMatrix()
{
    // back() needs a stack that is not empty; glPopMatrix keeps the last matrix.
    return state.matrixMode == 0 ? state.modelView.back() : state.projection.back();
}

std::vector<Matrix>& CurrentStack()
{
    return state.matrixMode == 0 ? state.modelView : state.projection;
}

// GL's stack depths: 32 model-view matrices, 2 projection ones.
std::size_t StackDepth()
{
    return state.matrixMode == 0 ? 32 : 2;
}

Vector4 Four(const GLfloat* v)
{
    return {v[0], v[1], v[2], v[3]};
}

void SetMaterial(Material& material, GLenum pname, const Vector4& v)
{
    switch (pname) {
    case GL_AMBIENT:
        material.ambient = v;
        break;
    case GL_DIFFUSE:
        material.diffuse = v;
        break;
    case GL_SPECULAR:
        material.specular = v;
        break;
    case GL_EMISSION:
        material.emission = v;
        break;
    case GL_SHININESS:
        material.shininess = v[0];
        break;
    case GL_AMBIENT_AND_DIFFUSE:
        material.ambient = v;
        material.diffuse = v;
        break;
    default:
        break;
    }
}

void SetCapability(GLenum cap, bool on)
{
    // GLenum is unsigned, so the lower bound is checked before the subtraction makes an index. A
    // capability not named below is ignored.
    if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + lightCount) {
        state.lights[cap - GL_LIGHT0].enabled = on;
    } else if (cap >= GL_CLIP_PLANE0 && cap < GL_CLIP_PLANE0 + clipPlaneCount) {
        state.clipPlanes[cap - GL_CLIP_PLANE0].enabled = on;
    } else if (cap == GL_LIGHTING) {
        state.lighting = on;
    } else if (cap == GL_FOG) {
        state.fog = on;
    } else if (cap == GL_DEPTH_TEST) {
        state.depthTest = on;
    }
}

void SetFog(GLenum pname, const GLfloat* v)
{
    switch (pname) {
    case GL_FOG_MODE:
        // The mode arrives as a float. These enum values are small whole numbers, which a float
        // holds exactly, so == works; another mode leaves fogMode as it was.
        if (v[0] == GL_LINEAR) state.fogMode = FogMode::linear;
        if (v[0] == GL_EXP) state.fogMode = FogMode::exp;
        if (v[0] == GL_EXP2) state.fogMode = FogMode::exp2;
        break;
    case GL_FOG_DENSITY:
        state.fogDensity = v[0];
        break;
    case GL_FOG_START:
        state.fogStart = v[0];
        break;
    case GL_FOG_END:
        state.fogEnd = v[0];
        break;
    case GL_FOG_COLOR:
        state.fogColor = Four(v);
        break;
    default:
        break;
    }
}

void ResetState()
{
    state = FixedFunctionState{};
    // GL gives light 0 alone white diffuse and specular colours at the start. This has to follow
    // the assignment above, which would overwrite it.
    state.lights[0].diffuse = {1, 1, 1, 1};
    state.lights[0].specular = {1, 1, 1, 1};
}

} // namespace

FixedFunctionState& State()
{
    return state;
}

void StartContext(int width, int height)
{
    // ResetState drops the list pointers without freeing them, so an earlier context's lists must
    // have gone through StopContext first.
    ResetState();
    StartPipeline(width, height);
}

void StopContext()
{
    // A list's batches are deleted before the list that holds them, and both before StopPipeline.
    // A slot is null when its name was reserved but no list was compiled into it.
    for (DisplayList* list : state.lists) {
        if (list == nullptr) continue;
        for (TriangleBatch& batch : list->batches) DeleteBatch(batch);
        delete list;
    }
    delete state.compiled;
    ResetState();
    StopPipeline();
}

} // namespace webgl_subset

using namespace webgl_subset;

extern "C" {

void glMatrixMode(GLenum mode)
{
    Run([=] {
        // matrixMode stays 0 or 1, since other modes change nothing; CurrentMatrix and
        // CurrentStack only tell these two apart.
        if (mode == GL_MODELVIEW) state.matrixMode = 0;
        if (mode == GL_PROJECTION) state.matrixMode = 1;
    });
}

void glLoadIdentity(void)
{
    Run([] { CurrentMatrix() = Identity(); });
}

void glPushMatrix(void)
{
    Run([] {
        std::vector<Matrix>& stack = CurrentStack();
        if (stack.size() < StackDepth()) stack.push_back(stack.back());
    });
}

void glPopMatrix(void)
{
    Run([] {
        std::vector<Matrix>& stack = CurrentStack();
        if (stack.size() > 1) stack.pop_back();
    });
}

void glMultMatrixf(const GLfloat* m)
{
    Matrix factor;
    // Copied now, since the caller may reuse m before a list replays the command.
    for (int i = 0; i < 16; ++i) factor[i] = m[i];
    Run([=] { CurrentMatrix() = Multiply(CurrentMatrix(), factor); });
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    Run([=] { CurrentMatrix() = Multiply(CurrentMatrix(), Rotation(angle, x, y, z)); });
}

void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
             GLdouble zFar)
{
    Run([=] {
        CurrentMatrix() =
            Multiply(CurrentMatrix(), Orthographic(left, right, bottom, top, zNear, zFar));
    });
}

// Not compiled into lists: it answers at once.
void glGetFloatv(GLenum pname, GLfloat* params)
{
    // Reads the top matrix as it is now: under GL_COMPILE the matrix commands recorded so far have
    // not run and do not show here. Other values of pname leave params untouched.
    const Matrix* matrix = nullptr;
    if (pname == GL_MODELVIEW_MATRIX) matrix = &state.modelView.back();
    if (pname == GL_PROJECTION_MATRIX) matrix = &state.projection.back();
    if (matrix != nullptr) {
        for (int i = 0; i < 16; ++i) params[i] = (*matrix)[i];
    }
}

void glEnable(GLenum cap)
{
    Run([=] { SetCapability(cap, true); });
}

void glDisable(GLenum cap)
{
    Run([=] { SetCapability(cap, false); });
}

void glLightfv(GLenum light, GLenum pname, const GLfloat* params)
{
    // Checked before Run, so the index computed in the command is within the array at each replay.
    if (light < GL_LIGHT0 || light >= GL_LIGHT0 + lightCount) return;
    const Vector4 v = Four(params);
    Run([=] {
        Light& target = state.lights[light - GL_LIGHT0];
        switch (pname) {
        case GL_AMBIENT:
            target.ambient = v;
            break;
        case GL_DIFFUSE:
            target.diffuse = v;
            break;
        case GL_SPECULAR:
            target.specular = v;
            break;
        // In eye space, through the model-view of this moment.
        case GL_POSITION:
            target.eyePosition = Transform(state.modelView.back(), v);
            break;
        default:
            break;
        }
    });
}

void glLightModeli(GLenum pname, GLint param)
{
    Run([=] {
        if (pname == GL_LIGHT_MODEL_TWO_SIDE) state.twoSided = param != 0;
    });
}

void glMaterialfv(GLenum face, GLenum pname, const GLfloat* params)
{
    // Shininess is a single float in the caller's array, so only one is read; otherwise params
    // must point to four.
    const Vector4 v = pname == GL_SHININESS ? Vector4{params[0], 0, 0, 0} : Four(params);
    Run([=] {
        if (face == GL_FRONT || face == GL_FRONT_AND_BACK) SetMaterial(state.front, pname, v);
        if (face == GL_BACK || face == GL_FRONT_AND_BACK) SetMaterial(state.back, pname, v);
    });
}

void glMaterialf(GLenum face, GLenum pname, GLfloat param)
{
    if (pname == GL_SHININESS) glMaterialfv(face, pname, &param);
}

void glFogi(GLenum pname, GLint param)
{
    const GLfloat value = (GLfloat)param;
    // The capture copies value into the command, so &value points into the command itself and is
    // still good at a replay.
    Run([=] { SetFog(pname, &value); });
}

void glFogf(GLenum pname, GLfloat param)
{
    Run([=] { SetFog(pname, &param); });
}

void glFogfv(GLenum pname, const GLfloat* params)
{
    // Only for the colour are four floats read; a scalar is padded with zeros, and SetFog looks at
    // v[0] alone for it.
    const Vector4 v = pname == GL_FOG_COLOR ? Four(params) : Vector4{params[0], 0, 0, 0};
    Run([=] { SetFog(pname, v.data()); });
}

void glClipPlane(GLenum plane, const GLdouble* equation)
{
    if (plane < GL_CLIP_PLANE0 || plane >= GL_CLIP_PLANE0 + clipPlaneCount) return;
    const Vector4 v = {(float)equation[0], (float)equation[1], (float)equation[2],
                       (float)equation[3]};
    const double given[4] = {equation[0], equation[1], equation[2], equation[3]};
    Run([=] {
        // In eye space: through the inverse of the model-view of this moment.
        ClipPlane& target = state.clipPlanes[plane - GL_CLIP_PLANE0];
        // Under a model-view that moves by -5 along z, the plane (0, 0, 1, 0) becomes (0, 0, 1,
        // 5): a point at z = 0 lands at eye z = -5, where the new plane still gives 0.
        target.eyePlane = RowTimes(v, Inverse(state.modelView.back()));
        for (int k = 0; k < 4; ++k) target.equation[k] = given[k];
        // The equation as given and the model-view it was set under belong together, so both are
        // replaced along with eyePlane.
        target.setUnder = state.modelView.back();
    });
}

void glPolygonMode(GLenum face, GLenum mode)
{
    Run([=] {
        if (mode != GL_LINE && mode != GL_FILL) return;
        const bool lines = mode == GL_LINE;
        if (face == GL_FRONT || face == GL_FRONT_AND_BACK) state.frontLines = lines;
        if (face == GL_BACK || face == GL_FRONT_AND_BACK) state.backLines = lines;
    });
}

void glLineWidth(GLfloat width)
{
    Run([=] { SetLineWidth(width); });
}

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
    Run([=] { SetClearColor(red, green, blue, alpha); });
}

void glClear(GLbitfield mask)
{
    Run([=] { Clear(mask); });
}

// Not compiled into lists.
void glFlush(void)
{
    Flush();
}

void glNormal3f(GLfloat x, GLfloat y, GLfloat z)
{
    // Inside glBegin the normal is set at once, even while a list is compiled, because glVertex3f
    // copies it into each vertex; glEnd adds a command for the last one.
    if (state.inBegin) {
        state.currentNormal[0] = x;
        state.currentNormal[1] = y;
        state.currentNormal[2] = z;
        return;
    }
    Run([=] {
        state.currentNormal[0] = x;
        state.currentNormal[1] = y;
        state.currentNormal[2] = z;
    });
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    if (!state.inBegin) return;
    Vertex vertex = {{x, y, z}, {}};
    for (int k = 0; k < 3; ++k) vertex.normal[k] = state.currentNormal[k];
    state.pending.push_back(vertex);
}

// GL_TRIANGLES only: the one primitive the viewer sends.
void glBegin(GLenum mode)
{
    // A refused primitive leaves inBegin false, so the glVertex3f and glEnd calls that follow do
    // nothing.
    if (state.inBegin || mode != GL_TRIANGLES) return;
    state.inBegin = true;
    state.pending.clear();
}

void glEnd(void)
{
    if (!state.inBegin) return;
    state.inBegin = false;
    std::vector<Vertex> vertices = std::move(state.pending);
    // A moved-from vector has unspecified contents; clearing it gives a known empty one.
    state.pending.clear();
    // Drops an unfinished last triangle: 8 vertices become 6.
    vertices.resize(vertices.size() - vertices.size() % 3);
    if (state.compiled == nullptr) {
        DrawImmediate(std::move(vertices));
        return;
    }
    DisplayList* list = state.compiled;
    list->batches.push_back(UploadBatch(std::move(vertices), true));
    const std::size_t index = list->batches.size() - 1;
    // The command finds its batch by index, which stays right as batches grows. The list pointer
    // stays right too, since glEndList puts this same object in its slot.
    list->commands.emplace_back([list, index] { DrawBatch(list->batches[index]); });
    // The normal last given inside is the current one after the list, too.
    const float x = state.currentNormal[0], y = state.currentNormal[1], z = state.currentNormal[2];
    list->commands.emplace_back([=] {
        state.currentNormal[0] = x;
        state.currentNormal[1] = y;
        state.currentNormal[2] = z;
    });
    if (listMode == GL_COMPILE_AND_EXECUTE) DrawBatch(list->batches[index]);
}

GLuint glGenLists(GLsizei range)
{
    if (range <= 0) return 0;
    // Names are slot indices plus one, as 0 means no list. With 3 slots, a range of 2 returns 4
    // and reserves 4 and 5; the new slots stay null until glEndList fills them.
    const GLuint first = (GLuint)state.lists.size() + 1;
    state.lists.resize(state.lists.size() + range, nullptr);
    return first;
}

void glNewList(GLuint list, GLenum mode)
{
    if (list == 0 || state.compiled != nullptr || state.inBegin) return;
    if (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE) return;
    listMode = mode;
    state.compiling = list;
    // The new list stays out of state.lists until glEndList, so an older list of the same name can
    // still be called meanwhile.
    state.compiled = new DisplayList;
}

void glEndList(void)
{
    if (state.compiled == nullptr) return;
    // A name that glGenLists did not give is accepted: list 10 with 4 slots grows them to 10. The
    // resize must come before slot is taken, as it can move the elements.
    if (state.lists.size() < state.compiling) state.lists.resize(state.compiling, nullptr);
    DisplayList*& slot = state.lists[state.compiling - 1];
    if (slot != nullptr) {
        for (TriangleBatch& batch : slot->batches) DeleteBatch(batch);
        delete slot;
    }
    slot = state.compiled;
    state.compiled = nullptr;
    state.compiling = 0;
}

void glCallList(GLuint list)
{
    Run([=] {
        // The name is looked up when the command runs, so a list may call one that is compiled
        // later.
        if (list == 0 || list > state.lists.size() || state.lists[list - 1] == nullptr) return;
        // GL's nesting limit of 64 keeps a list that calls itself finite.
        static int depth = 0;
        if (depth >= 64) return;
        ++depth;
        // Commands are called directly, not through Run, so under GL_COMPILE_AND_EXECUTE the outer
        // list keeps only the call. glNewList and glEndList are not recorded, so a replay cannot
        // change the vector it walks.
        for (const auto& command : state.lists[list - 1]->commands) command();
        --depth;
    });
}

} // extern "C"
