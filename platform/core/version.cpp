// The seam's build string.
namespace gs {
const char* BuildString() { return "ziza " ZIZA_VERSION; }
}
