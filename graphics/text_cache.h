// CGsTextCache: the 256 most recently used rendered-string masks, keyed by
// the text, the mask's width and height, the edge width and the 60 LOGFONT
// bytes. A hit copies the mask into a surface; a store reuses the least
// recently used node.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/gdi.h"

class CGsSurface;

struct GsTextKey {
    const char* text;
    int width;
    int height;
    int edge;
    const LOGFONTA* logFont;
};

class CGsTextCache {
public:
    enum { kNodeCount = 256 };

    CGsTextCache();
    virtual ~CGsTextCache();

    CGsTextCache(const CGsTextCache&) = delete;
    CGsTextCache& operator=(const CGsTextCache&) = delete;

    // On a hit: the target is made width x height x 8 bits unless it is at
    // least as wide and as high, the mask's rows go into its top-left
    // corner, the node moves to the head. -> 1, or 0 on a miss.
    int Find(const GsTextKey& key, CGsSurface* target);
    // The least recently used node takes the key and a copy of the source's
    // top-left width x height bytes, and moves to the head.
    void Store(const GsTextKey& key, CGsSurface* source);

    struct Node {
        std::vector<uint8_t> mask;
        LOGFONTA logFont{};
        int width = 0;
        int height = 0;
        int edge = 0;
        std::string text;
        Node* next = nullptr;
        Node* previous = nullptr;
    };

    // The nodes from the most recently used on (tests).
    const Node* Head() const { return m_head; }

private:
    void MoveToHead(Node* node);

    Node* m_nodes[kNodeCount];
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
};
