// The rendered-string cache: 256 nodes in most-recently-used order.
#include "graphics/text_cache.h"

#include <cstring>

#include "graphics/surface.h"

// All nodes are made here and linked in array order; later calls only relink them, so m_nodes
// keeps owning each node whatever the list order.
CGsTextCache::CGsTextCache() {
    for (int i = 0; i < kNodeCount; ++i) m_nodes[i] = new Node;
    for (int i = 0; i < kNodeCount; ++i) {
        m_nodes[i]->previous = i > 0 ? m_nodes[i - 1] : nullptr;
        m_nodes[i]->next = i + 1 < kNodeCount ? m_nodes[i + 1] : nullptr;
    }
    m_head = m_nodes[0];
    m_tail = m_nodes[kNodeCount - 1];
}

CGsTextCache::~CGsTextCache() {
    for (Node* n : m_nodes) delete n;
}

void CGsTextCache::MoveToHead(Node* node) {
    if (node == m_head) return;
    // The head has already returned, so previous is never null here; when the tail moves, its
    // predecessor becomes the new tail.
    node->previous->next = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        m_tail = node->previous;
    node->previous = nullptr;
    node->next = m_head;
    m_head->previous = node;
    m_head = node;
}

// A hit needs the whole key equal, the font compared as raw bytes; it copies the mask into the
// target and makes the node the most recent.
int CGsTextCache::Find(const GsTextKey& key, CGsSurface* target) {
    if (!key.text || !key.logFont || !target) return 0;
    const size_t length = std::strlen(key.text);
    for (Node* n = m_head; n; n = n->next) {
        if (n->width != key.width || n->height != key.height || n->edge != key.edge || n->text.size() != length ||
            std::memcmp(n->text.data(), key.text, length) != 0 ||
            std::memcmp(&n->logFont, key.logFont, sizeof(LOGFONTA)) != 0)
            continue;
        // Width and height are compared each (a wide, low surface does not
        // hold a tall mask).
        if (!target->GetBits() || target->GetBitCount() != 8 || target->GetWidth() < n->width ||
            target->GetHeight() < n->height) {
            // A larger 8-bit target is kept, and its pixels beyond the mask stay as they were.
            if (!target->Create(n->width, n->height, 8)) return 0;
        }
        // Mask rows are packed without padding: at width 10, row 3 starts at byte 30, while the
        // target steps by its pitch.
        for (int y = 0; y < n->height; ++y)
            std::memcpy(target->GetBits() + int64_t(y) * target->GetPitch(),
                        n->mask.data() + size_t(y) * size_t(n->width), size_t(n->width));
        MoveToHead(n);
        return 1;
    }
    return 0;
}

// Equal keys are not looked for: storing one twice fills two nodes, and Find returns the one
// nearer the head.
void CGsTextCache::Store(const GsTextKey& key, CGsSurface* source) {
    if (!key.text || !key.logFont || !source || !source->GetBits() || source->GetBitCount() != 8 || key.width <= 0 ||
        key.height <= 0 || source->GetWidth() < key.width || source->GetHeight() < key.height)
        return;
    // The least recently used node is overwritten, its old string lost.
    Node* n = m_tail;
    n->text = key.text;
    n->width = key.width;
    n->height = key.height;
    n->edge = key.edge;
    n->logFont = *key.logFont;
    n->mask.resize(size_t(key.width) * size_t(key.height));
    for (int y = 0; y < key.height; ++y)
        std::memcpy(n->mask.data() + size_t(y) * size_t(key.width), source->GetBits() + int64_t(y) * source->GetPitch(),
                    size_t(key.width));
    MoveToHead(n);
}
