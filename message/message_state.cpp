// The message window's part of a saved game (block 0x40): the page record
// (page-text flag, page count and the page's text), so that a load can lay
// the last page out again.
#include "message/message.h"

#include <cstring>

#include "base/byte_order.h"

namespace {

using ssbytes::Get32;
using ssbytes::Put32;

}  // namespace

int CSsMessage::StateSize() const {
    if (backlogActive || !pageTextFlag) return int(sizeof(SsMessageState));
    return int(sizeof(SsMessageState) + pageText.size() + 1);
}

int CSsMessage::SaveState(void* buffer, int size) {
    if (!buffer || size != StateSize()) return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    // The backlog view's page is not the story's: it is saved as no page.
    const bool page = !backlogActive && pageTextFlag;
    Put32(out + 0, backlogActive ? 0 : pageTextFlag);
    Put32(out + 4, backlogActive ? 0 : pageCount);
    Put32(out + 8, page ? int32_t(pageText.size() + 1) : 0);
    if (page) std::memcpy(out + sizeof(SsMessageState), pageText.c_str(), pageText.size() + 1);
    return 1;
}

int CSsMessage::LoadState(const void* block, int size) {
    pageText.clear();
    pageTextFlag = 0;
    pageCount = 0;
    if (!block || size < int(sizeof(SsMessageState))) return 0;
    const uint8_t* in = static_cast<const uint8_t*>(block);
    const int32_t flag = int32_t(Get32(in + 0)), count = int32_t(Get32(in + 4)), bytes = int32_t(Get32(in + 8));
    if (bytes < 0) return 0;
    if (bytes != 0) {
        const char* text = reinterpret_cast<const char*>(in + sizeof(SsMessageState));
        const size_t room = size_t(size) - sizeof(SsMessageState);
        if (!std::memchr(text, 0, room)) return 0;
        pageText = SsBoundedText(text, kMaxPageTextBytes);
    }
    pageTextFlag = flag;
    pageCount = count;
    return 1;
}
