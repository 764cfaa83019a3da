// Build tool: computes the viewer's built-in spiral shell and writes it as C++
// source, initialised read-only arrays whose floats are exact hex literals, so
// the compiled data is the same bytes whatever compiler or platform builds it.
//
// Usage: generate_shell_mesh OUTPUT.cpp

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Vec {
    double x, y, z;
};

Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(Vec a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec Normalized(Vec a)
{
    return a * (1.0 / std::sqrt(Dot(a, a)));
}

// What the program stores: 32-bit floats.
struct Float3 {
    float x, y, z;
};

Float3 ToFloat(Vec a)
{
    return {static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z)};
}
Vec ToDouble(Float3 a)
{
    return {a.x, a.y, a.z};
}

bool SameBits(Float3 a, Float3 b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The shell: a tube of rings along a logarithmic helix about the y axis.
constexpr int ringCount = 200;
constexpr int pointsPerRing = 19;
constexpr double pi = std::numbers::pi;
const double turnPerRing = 3150.0 / 199.0 * pi / 180.0; // 8.75 turns in all
constexpr double shrinkPerRadian = 0.045;               // growth rate of the spiral
constexpr Vec firstCentre = {5.854, 19.403, 0.0};
constexpr Vec spiralPole = {0.0, -22.5, 0.0}; // the point the spiral closes in on
constexpr double firstRadius = 5.890;
constexpr Vec upAxis = {0.0, 1.0, 0.0};

// Corners of the first face as they lie on the shell the viewer reproduces: A on
// ring 1, B and C on ring 0. Nothing else fixes where the points sit within
// their rings, so the in-ring turn is fitted to these.
constexpr Vec firstFaceA = {10.72, 16.32, 2.41};
constexpr Vec firstFaceB = {10.22, 15.48, -0.48};
constexpr Vec firstFaceC = {11.22, 16.99, 0.20};

double Shrink(int ring)
{
    return std::exp(-shrinkPerRadian * turnPerRing * ring);
}

Vec RingCentre(int ring)
{
    const double angle = turnPerRing * ring;
    const Vec offset = firstCentre - spiralPole;
    // Turning so that atan2(z, x) grows from ring to ring.
    const Vec turned = {offset.x * std::cos(angle) - offset.z * std::sin(angle), offset.y,
                        offset.x * std::sin(angle) + offset.z * std::cos(angle)};
    return spiralPole + turned * Shrink(ring);
}

double RingRadius(int ring)
{
    return firstRadius * Shrink(ring);
}

// A ring's plane is perpendicular to the line through its neighbours' centres.
// Within the plane, angles are measured from the level direction (horizontal,
// across the tube) towards axis x level.
struct RingFrame {
    Vec centre, axis, level, across;
    double radius;
};

RingFrame MakeRingFrame(int ring)
{
    const int before = ring > 0 ? ring - 1 : 0;
    const int after = ring < ringCount - 1 ? ring + 1 : ringCount - 1;
    RingFrame frame;
    frame.centre = RingCentre(ring);
    frame.axis = Normalized(RingCentre(after) - RingCentre(before));
    frame.level = Normalized(Cross(frame.axis, upAxis));
    frame.across = Cross(frame.axis, frame.level);
    frame.radius = RingRadius(ring);
    return frame;
}

double AngleInRing(const RingFrame& frame, Vec point)
{
    const Vec offset = point - frame.centre;
    return std::atan2(Dot(offset, frame.across), Dot(offset, frame.level));
}

double Wrapped(double angle)
{
    return std::remainder(angle, 2.0 * pi);
}

// Point j of ring i sits at startAngle + i * twistPerRing + j * 2pi/19. B and C
// are points 0 and 1 of ring 0; A is point 1 of ring 1. The points turn
// steadily within their rings as the tube winds (about -2.1 degrees a ring
// against the level direction): no fixed offset puts both rings' corners in
// place.
struct InRingTurn {
    double startAngle, twistPerRing;
};

InRingTurn FitInRingTurn()
{
    const double step = 2.0 * pi / pointsPerRing;
    const RingFrame ring0 = MakeRingFrame(0);
    const RingFrame ring1 = MakeRingFrame(1);
    const double angleB = AngleInRing(ring0, firstFaceB);
    const double angleC = AngleInRing(ring0, firstFaceC);
    InRingTurn turn;
    turn.startAngle = angleB + Wrapped(angleC - step - angleB) / 2.0;
    turn.twistPerRing = Wrapped(AngleInRing(ring1, firstFaceA) - step - turn.startAngle);
    return turn;
}

using Rings = std::vector<std::array<Float3, pointsPerRing>>;

Rings MakeRings()
{
    const InRingTurn turn = FitInRingTurn();
    Rings rings(ringCount);
    for (int i = 0; i < ringCount; ++i) {
        const RingFrame frame = MakeRingFrame(i);
        for (int j = 0; j < pointsPerRing; ++j) {
            const double angle =
                turn.startAngle + turn.twistPerRing * i + 2.0 * pi * j / pointsPerRing;
            const Vec radial = frame.level * std::cos(angle) + frame.across * std::sin(angle);
            rings[i][j] = ToFloat(frame.centre + radial * frame.radius);
        }
    }
    return rings;
}

// A face by its ring points (ring * 19 + point), corners counter-clockwise
// seen from outside the tube.
using Face = std::array<int, 3>;

// Segment by segment from ring 0; each quadrilateral a, b (ring i), c, d
// (ring i+1) is split along a-c into (c, a, b) and (c, d, a).
std::vector<Face> MakeFaces()
{
    std::vector<Face> faces;
    for (int i = 0; i + 1 < ringCount; ++i) {
        for (int j = 0; j < pointsPerRing; ++j) {
            const int next = (j + 1) % pointsPerRing;
            const int a = i * pointsPerRing + j;
            const int b = i * pointsPerRing + next;
            const int c = (i + 1) * pointsPerRing + next;
            const int d = (i + 1) * pointsPerRing + j;
            faces.push_back({c, a, b});
            faces.push_back({c, d, a});
        }
    }
    return faces;
}

struct Triangle {
    std::array<int, 3> vertex, normal;
};

struct Mesh {
    std::vector<Float3> vertices, normals;
    std::vector<Triangle> triangles;
    int reusedNormalPairs = 0;
};

constexpr int zeroNormal = 1;

Mesh MakeMesh()
{
    const Rings rings = MakeRings();
    const std::vector<Face> faces = MakeFaces();
    auto point = [&](int id) { return rings[id / pointsPerRing][id % pointsPerRing]; };

    Mesh mesh;
    // First face of each edge, to find a face's earlier edge-neighbours.
    std::map<std::pair<int, int>, int> firstFaceOfEdge;
    std::vector<Float3> outerNormal(faces.size());
    std::vector<std::pair<int, int>> normalPair(faces.size());

    for (std::size_t g = 0; g < faces.size(); ++g) {
        const Face& f = faces[g];
        const Vec a = ToDouble(point(f[0]));
        const Vec b = ToDouble(point(f[1]));
        const Vec c = ToDouble(point(f[2]));
        const Float3 n = ToFloat(Normalized(Cross(b - a, c - a)));
        const Float3 inner = {-n.x, -n.y, -n.z};
        outerNormal[g] = n;

        // A face whose normal is exactly that of an earlier edge-neighbour
        // shares that neighbour's pair of normals.
        int sharedWith = -1;
        for (int k = 0; k < 3; ++k) {
            const int from = f[k], to = f[(k + 1) % 3];
            const std::pair<int, int> edge = {std::min(from, to), std::max(from, to)};
            const auto found = firstFaceOfEdge.find(edge);
            if (found == firstFaceOfEdge.end()) {
                firstFaceOfEdge.emplace(edge, static_cast<int>(g));
            } else if (sharedWith < 0 && SameBits(outerNormal[found->second], n)) {
                sharedWith = found->second;
            }
        }

        if (g == 0) {
            // Normal 1 is the zero normal of every degenerate record.
            mesh.normals.push_back(n);
            mesh.normals.push_back({0.0f, 0.0f, 0.0f});
            mesh.normals.push_back(inner);
            normalPair[g] = {0, 2};
        } else if (sharedWith >= 0) {
            normalPair[g] = normalPair[sharedWith];
            ++mesh.reusedNormalPairs;
        } else {
            const int outerIndex = static_cast<int>(mesh.normals.size());
            mesh.normals.push_back(n);
            mesh.normals.push_back(inner);
            normalPair[g] = {outerIndex, outerIndex + 1};
        }

        // Each face is stored from outside, degenerate, from inside, degenerate.
        const int A = f[0], B = f[1], C = f[2];
        const std::array<std::pair<std::array<int, 3>, int>, 4> records = {{
            {{A, B, C}, normalPair[g].first},
            {{A, C, A}, zeroNormal},
            {{C, B, A}, normalPair[g].second},
            {{A, C, A}, zeroNormal},
        }};
        for (const auto& [corners, normalIndex] : records) {
            Triangle t;
            for (int k = 0; k < 3; ++k) {
                t.vertex[k] = static_cast<int>(mesh.vertices.size());
                t.normal[k] = normalIndex;
                mesh.vertices.push_back(point(corners[k]));
            }
            mesh.triangles.push_back(t);
        }
    }
    return mesh;
}

// An exact C++ literal for a float, the same text on every host.
std::string HexLiteral(float value)
{
    if (!std::isfinite(value)) {
        std::cerr << "generate_shell_mesh: computed a non-finite coordinate\n";
        std::exit(1);
    }
    char digits[64];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::hex);
    std::string text(digits, result.ptr);
    const std::size_t at = text[0] == '-' ? 1 : 0;
    text.insert(at, "0x");
    return text + "f";
}

std::string Vec3Literal(Float3 v)
{
    return "{" + HexLiteral(v.x) + "," + HexLiteral(v.y) + "," + HexLiteral(v.z) + "}";
}

void WriteSource(std::ostream& out, const Mesh& mesh)
{
    out << "// Generated at build time by model/generator/generate_shell_mesh.cpp; do not edit.\n"
        << "// The built-in spiral shell: " << mesh.triangles.size() << " triangle records, "
        << mesh.vertices.size() << " vertex entries, " << mesh.normals.size() << " normals ("
        << mesh.reusedNormalPairs << " faces share an edge-neighbour's normals).\n\n"
        << "#include \"model/mesh_model.h\"\n\n";

    out << "const Vec3 meshVertices[" << mesh.vertices.size() << "] = {\n";
    for (const Float3& v : mesh.vertices) out << Vec3Literal(v) << ",\n";
    out << "};\n\n";

    out << "const Vec3 meshNormals[" << mesh.normals.size() << "] = {\n";
    for (const Float3& n : mesh.normals) out << Vec3Literal(n) << ",\n";
    out << "};\n\n";

    out << "const MeshTriangle meshTriangles[" << mesh.triangles.size() << "] = {\n";
    for (const Triangle& t : mesh.triangles) {
        out << "{{" << t.vertex[0] << "," << t.vertex[1] << "," << t.vertex[2] << "},{"
            << t.normal[0] << "," << t.normal[1] << "," << t.normal[2] << "},{-1,-1,-1}},\n";
    }
    out << "};\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: generate_shell_mesh OUTPUT.cpp\n";
        return 2;
    }
    const Mesh mesh = MakeMesh();
    // Write beside the target and rename, so an interrupted run leaves no
    // half-written source that looks up to date.
    const std::string partial = std::string(argv[1]) + ".partial";
    {
        std::ofstream out(partial, std::ios::binary);
        WriteSource(out, mesh);
        if (!out.flush()) {
            std::cerr << "generate_shell_mesh: cannot write " << partial << "\n";
            return 1;
        }
    }
    std::remove(argv[1]); // rename does not replace a file everywhere
    if (std::rename(partial.c_str(), argv[1]) != 0) {
        std::cerr << "generate_shell_mesh: cannot create " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
