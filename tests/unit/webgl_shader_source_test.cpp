// The web build's programs, one for each state that draws: each compiles and
// links as GLSL ES 1.00 (WebGL 1's), holds the work its state needs and none
// of what is off, and its key tells it apart from every other program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/web/gl/shader_source.h"

using webgl_subset::FogKind;
using webgl_subset::ProgramKey;

namespace {

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The viewer's frame: lights 0 to 6, directional, two-sided, the clip plane
// cut as geometry.
ProgramKey Viewer()
{
    ProgramKey key;
    key.lighting = true;
    key.lights = 0x7f;
    key.twoSided = true;
    return key;
}

// The viewer's key, and each of its fields changed on its own, and a few
// together: what a frame of any state of the subset asks for.
std::vector<ProgramKey> Keys()
{
    std::vector<ProgramKey> keys;
    // Every change starts from a fresh Viewer(), so one case never carries into the next. The
    // parameter is auto because each lambda passed in has a type of its own.
    auto add = [&keys](auto change) {
        ProgramKey key = Viewer();
        change(key);
        keys.push_back(key);
    };
    add([](ProgramKey&) {});
    add([](ProgramKey& k) { k.lighting = false; });
    add([](ProgramKey& k) { k.lights = 0; });
    // Lights 0 and 7. No other case turns on light 7, so without this one the last step of the
    // light loop below would only ever expect absence.
    add([](ProgramKey& k) { k.lights = 0x81; });
    add([](ProgramKey& k) { k.positional = 0x05; });
    // Light 2 alone and positional, so no directional light is left in the program. The comma
    // joins two assignments in one statement.
    add([](ProgramKey& k) { k.lights = 0x04, k.positional = 0x04; });
    add([](ProgramKey& k) { k.twoSided = false; });
    add([](ProgramKey& k) { k.frontShininessZero = true; });
    add([](ProgramKey& k) { k.backShininessZero = true; });
    add([](ProgramKey& k) { k.clipPlanes = 0x01; });
    // Planes 2 and 5, with gaps: a source that numbered its planes by count instead of by bit
    // would name vClip0 and vClip1 and fail.
    add([](ProgramKey& k) { k.clipPlanes = 0x24; });
    add([](ProgramKey& k) { k.clipPlanes = 0x3f; });
    for (FogKind fog : {FogKind::linear, FogKind::exp, FogKind::exp2}) {
        add([fog](ProgramKey& k) { k.fog = fog; });
    }
    // The two low bits choose the sides drawn as lines: 1 is front only, 2 is back only, 3 is
    // both. 0, edges with no lines at all, is left out.
    for (int lines = 1; lines < 4; ++lines) {
        add([lines](ProgramKey& k) {
            k.edges = true;
            k.frontLines = (lines & 1) != 0;
            k.backLines = (lines & 2) != 0;
        });
    }
    // The wireframe with fog, the clip plane by discard, a positional light.
    add([](ProgramKey& k) {
        k.edges = k.frontLines = k.backLines = true;
        k.fog = FogKind::exp2;
        k.clipPlanes = 0x01;
        k.positional = 0x02;
    });
    add([](ProgramKey& k) {
        k.lighting = false;
        k.edges = k.frontLines = true;
        k.fog = FogKind::linear;
        k.clipPlanes = 0x03;
    });
    add([](ProgramKey& k) {
        k.twoSided = false;
        k.edges = k.backLines = true;
    });
    return keys;
}

// Runs the command in a shell and returns an empty string on success, whatever it printed.
// Otherwise the result is never empty: it holds the output with the status added, or a note that
// the command could not start. Callers can therefore compare it with "".
std::string Failure(const std::string& command)
{
    std::string output;
    // The redirection folds standard error into the pipe, since popen reads standard output only.
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        // The pipe is read to its end before this, so the child cannot block on a full pipe while
        // pclose waits for it.
        const int status = pclose(pipe);
        if (status != 0)
            output += "\nexit status " + std::to_string(status);
        else
            output.clear();
    } else {
        output = "could not run " + command;
    }
    return output;
}

TEST(ShaderSource, EveryStatesProgramCompilesAndLinksAsWebGlsSl)
{
#if defined(GLSLANG_VALIDATOR)
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("webgl-shaders-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (const ProgramKey& raw : Keys()) {
        const ProgramKey key = webgl_subset::Normalized(raw);
        SCOPED_TRACE(key.Code());
        // The validator takes the shader stage from the extension. Each key overwrites the same
        // two files.
        const std::filesystem::path vertex = folder / "program.vert";
        const std::filesystem::path fragment = folder / "program.frag";
        // WebGL's shaders have no #version: they are 1.00 of GLSL ES.
        std::ofstream(vertex) << "#version 100\n" << webgl_subset::VertexSource(key);
        // The temporary stream closes at the end of its statement, so the text is on disk before
        // the validator opens it.
        std::ofstream(fragment) << "#version 100\n" << webgl_subset::FragmentSource(key);
        // With -l the two stages are linked as well as compiled, which also catches a varying that
        // they declare differently.
        const std::string failure = Failure(std::string(GLSLANG_VALIDATOR) + " -l " +
                                            vertex.string() + " " + fragment.string());
        EXPECT_EQ(failure, "") << webgl_subset::VertexSource(key) << "\n"
                               << webgl_subset::FragmentSource(key);
    }
    std::filesystem::remove_all(folder);
#else
    GTEST_SKIP() << "glslangValidator (Debian's glslang-tools) was not found at configure time";
#endif
}

// Each check compares a text search with a condition on the key, so it fails both when needed work
// is missing and when unneeded work is present. The conditions read the normalised key, the same
// one the sources are made from.
TEST(ShaderSource, HoldsTheWorkOfWhatIsOnAndNoneOfWhatIsOff)
{
    for (const ProgramKey& raw : Keys()) {
        const ProgramKey key = webgl_subset::Normalized(raw);
        SCOPED_TRACE(key.Code());
        const std::string vertex = webgl_subset::VertexSource(key);
        const std::string fragment = webgl_subset::FragmentSource(key);
        for (int i = 0; i < 8; ++i) {
            // The shift binds tighter than the mask: for lights 0x81 this is true at i = 0 and i =
            // 7 only.
            const bool on = key.lighting && (key.lights >> i & 1) != 0;
            EXPECT_EQ(Contains(vertex, "uLightVector[" + std::to_string(i) + "]"), on) << i;
        }
        EXPECT_EQ(Contains(vertex, "normalize("), key.lighting && key.positional != 0);
        EXPECT_EQ(Contains(vertex, "uBackDiffuse"), key.lighting && key.twoSided && key.lights);
        // A zero shininess removes pow( only if no lit side still needs it. With two sides lit, a
        // zero at the front alone leaves the back's call in place; with one side lit, the back's
        // value does not count.
        EXPECT_EQ(Contains(vertex, "pow("),
                  key.lighting && key.lights != 0 &&
                      (!key.frontShininessZero || (key.twoSided && !key.backShininessZero)));
        // Unlike uBackDiffuse, this is expected even with every light off.
        EXPECT_EQ(Contains(fragment, "vBack"), key.lighting && key.twoSided);
        EXPECT_EQ(Contains(fragment, "gl_FrontFacing"), key.lighting && key.twoSided && !key.edges);
        EXPECT_EQ(Contains(vertex, "WindowCorner"), key.edges);
        for (int i = 0; i < 6; ++i) {
            const bool on = (key.clipPlanes >> i & 1) != 0;
            EXPECT_EQ(Contains(fragment, "vClip" + std::to_string(i)), on) << i;
        }
        // Lines on both sides leave no side to drop, so edges need a discard only when one side is
        // missing.
        EXPECT_EQ(Contains(fragment, "discard"),
                  key.clipPlanes != 0 || (key.edges && !(key.frontLines && key.backLines)));
        // Both exponential kinds share this call; the squared distance on the next line tells them
        // apart.
        EXPECT_EQ(Contains(fragment, "exp("), key.fog == FogKind::exp || key.fog == FogKind::exp2);
        EXPECT_EQ(Contains(fragment, "dz * dz"), key.fog == FogKind::exp2);
        EXPECT_EQ(Contains(fragment, "uFogEnd"), key.fog == FogKind::linear);
    }
}

// One map goes from code to source and the other from source to code, so a mismatch shows in
// either direction. emplace keeps an entry that is already there, so a later key is compared with
// the first one stored; for a new entry the comparison holds trivially.
TEST(ShaderSource, TheKeyTellsEveryDifferentProgramApart)
{
    std::map<std::uint32_t, std::string> programs;
    std::map<std::string, std::uint32_t> codes;
    for (const ProgramKey& raw : Keys()) {
        const ProgramKey key = webgl_subset::Normalized(raw);
        const std::string source =
            webgl_subset::VertexSource(key) + "\n--\n" + webgl_subset::FragmentSource(key);
        const auto [program, made] = programs.emplace(key.Code(), source);
        EXPECT_EQ(program->second, source) << "two programs under code " << key.Code();
        const auto [code, coded] = codes.emplace(source, key.Code());
        EXPECT_EQ(code->second, key.Code()) << "one program under two codes";
    }
    // All but the keys that normalise alike are programs of their own.
    EXPECT_GE(programs.size(), Keys().size() - 1);
}

// Each pair differs only in fields that its state makes irrelevant. Normalising must bring both
// keys to one code and one text.
TEST(ShaderSource, KeysThatDrawAlikeShareTheirProgram)
{
    struct Case {
        const char* name;
        ProgramKey a, b;
    };
    ProgramKey unlit = Viewer();
    unlit.lighting = false;
    ProgramKey unlitOther = unlit;
    unlitOther.lights = 0x3;
    unlitOther.positional = 0x1;
    unlitOther.twoSided = false;
    unlitOther.backShininessZero = true;
    ProgramKey oneSided = Viewer();
    oneSided.twoSided = false;
    ProgramKey oneSidedOther = oneSided;
    // The back is not lit here, so its shininess must not matter.
    oneSidedOther.backShininessZero = true;
    ProgramKey filled = Viewer();
    ProgramKey filledOther = filled;
    filledOther.frontLines = true; // lines of the other pass
    ProgramKey positionalOff = Viewer();
    positionalOff.lights = 0x01;
    ProgramKey positionalOffOther = positionalOff;
    // Only light 0 is on, while bit 1 marks light 1 as positional.
    positionalOffOther.positional = 0x02; // a light that is off
    const Case cases[] = {
        {"no lighting", unlit, unlitOther},
        {"one side lit", oneSided, oneSidedOther},
        {"the filled pass", filled, filledOther},
        {"a light that is off", positionalOff, positionalOffOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramKey a = webgl_subset::Normalized(c.a);
        const ProgramKey b = webgl_subset::Normalized(c.b);
        EXPECT_EQ(a.Code(), b.Code());
        EXPECT_EQ(webgl_subset::VertexSource(a), webgl_subset::VertexSource(b));
        EXPECT_EQ(webgl_subset::FragmentSource(a), webgl_subset::FragmentSource(b));
    }
}

} // namespace
