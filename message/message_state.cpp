// The message window's part of a saved game (block 0x40): the page record
// (page-text flag, page count and the page's text), so that a load can lay
// the last page out again.
#include "message/message.h"

#include <cstring>

namespace {

void PutWord(uint8_t* at, int32_t v)
{
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(u >> (8 * i));
}

int32_t GetWord(const uint8_t* at)
{
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= uint32_t(at[i]) << (8 * i);
    return int32_t(u);
}

} // namespace

int CSsMessage::StateSize() const
{
    if (backlogActive || !pageTextFlag)
        return int(sizeof(SsMessageState));
    return int(sizeof(SsMessageState) + pageText.size() + 1);
}

int CSsMessage::SaveState(void* buffer, int size)
{
    if (!buffer || size != StateSize())
        return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    // The backlog view's page is not the story's: it is saved as no page.
    const bool page = !backlogActive && pageTextFlag;
    PutWord(out + 0, backlogActive ? 0 : pageTextFlag);
    PutWord(out + 4, backlogActive ? 0 : pageCount);
    PutWord(out + 8, page ? int32_t(pageText.size() + 1) : 0);
    if (page)
        std::memcpy(out + sizeof(SsMessageState), pageText.c_str(), pageText.size() + 1);
    return 1;
}

int CSsMessage::LoadState(const void* block, int size)
{
    pageText.clear();
    pageTextFlag = 0;
    pageCount = 0;
    if (!block || size < int(sizeof(SsMessageState)))
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(block);
    const int32_t flag = GetWord(in + 0), count = GetWord(in + 4), bytes = GetWord(in + 8);
    if (bytes < 0)
        return 0;
    if (bytes != 0) {
        const char* text = reinterpret_cast<const char*>(in + sizeof(SsMessageState));
        const size_t room = size_t(size) - sizeof(SsMessageState);
        if (!std::memchr(text, 0, room))
            return 0;
        pageText = SsBoundedText(text, kMaxPageTextBytes);
    }
    pageTextFlag = flag;
    pageCount = count;
    return 1;
}
