// The keyboard positions the arrow keys step through: the window's cycle,
// the backlog view's cycle over the entries present on the page, the
// fall-backs, the button of each position and where the pointer goes.
#include <gtest/gtest.h>

#include "message/message_fixture.h"

namespace {

using gstest::MessageWindow;

struct StepCase {
    bool backlog;
    unsigned present;  // bit e: backlog entry e is present on the page
    int position;
    bool next;  // NextKeyPosition (Left), else PrevKeyPosition (Right)
    int expected;
};

const StepCase kSteps[] = {
    // The window: 0 -> 15 -> 1 -> ... -> 6 -> 0 and back; others -> 0.
    {false, 0, 0, true, 15},
    {false, 0, 15, true, 1},
    {false, 0, 1, true, 2},
    {false, 0, 5, true, 6},
    {false, 0, 6, true, 0},
    {false, 0, 7, true, 0},
    {false, 0, 9, true, 0},
    {false, 0, 16, true, 0},
    {false, 0, -3, true, 0},
    {false, 0, 0, false, 6},
    {false, 0, 1, false, 15},
    {false, 0, 15, false, 0},
    {false, 0, 3, false, 2},
    {false, 0, 8, false, 0},
    {false, 0, 12, false, 0},
    // The backlog view, next: 8 -> 9 -> the present entries -> 8.
    {true, 0, 8, true, 9},
    {true, 0, 9, true, 8},
    {true, 0x05, 9, true, 10},
    {true, 0x05, 10, true, 12},
    {true, 0x05, 12, true, 8},
    {true, 0x18, 9, true, 13},
    {true, 0x18, 13, true, 14},
    {true, 0x18, 14, true, 8},
    {true, 0x1F, 0, true, 8},
    {true, 0x1F, 15, true, 8},
    {true, 0x1F, 7, true, 8},
    // Previous: 9 -> 8; 8 -> the last present entry, else 9; an entry ->
    // the one before, else 9; others -> 8.
    {true, 0, 9, false, 8},
    {true, 0x06, 8, false, 12},
    {true, 0, 8, false, 9},
    {true, 0x06, 12, false, 11},
    {true, 0x06, 11, false, 9},
    {true, 0x10, 14, false, 9},
    {true, 0, 0, false, 8},
    {true, 0, 15, false, 8},
};

TEST_F(MessageWindow, ArrowKeysStepThroughTheCycleOfTheWindowOrTheBacklog) {
    Make();
    for (const StepCase& c : kSteps) {
        message->backlogActive = c.backlog ? 1 : 0;
        for (int e = 0; e < 5; ++e) message->backlogEntries[e].present = (c.present >> e) & 1;
        int p = c.position;
        if (c.next)
            message->NextKeyPosition(&p);
        else
            message->PrevKeyPosition(&p);
        EXPECT_EQ(p, c.expected) << "backlog " << c.backlog << " present " << c.present << " from " << c.position
                                 << (c.next ? " next" : " previous");
    }
}

TEST_F(MessageWindow, EachPositionsButtonAndWhereThePointerGoes) {
    Make();
    // The voice buttons lie where the backlog page put them.
    for (int e = 0; e < 5; ++e) message->buttonLayers[20 + e]->SetPosition(120, 80 + 100 * e);
    const struct {
        int position;
        int id;
        POINT centre;
    } kPositions[] = {
        {0, -1, {1279, 719}}, {1, 0, {1021, 692}},  {2, 1, {969, 692}},   {3, 8, {917, 692}},
        {4, 7, {874, 692}},   {5, 6, {836, 692}},   {6, 5, {799, 692}},   {7, 14, {1188, 691}},
        {8, 2, {1108, 78}},   {9, 3, {1108, 696}},  {10, 20, {190, 106}}, {11, 21, {190, 206}},
        {12, 22, {190, 306}}, {13, 23, {190, 406}}, {14, 24, {190, 506}}, {15, 10, {1099, 692}},
    };
    for (const auto& c : kPositions) {
        POINT p{-5, -5};
        EXPECT_EQ(message->KeyPositionCentre(c.position, &p), 1);
        EXPECT_EQ(p.x, c.centre.x) << "position " << c.position;
        EXPECT_EQ(p.y, c.centre.y) << "position " << c.position;
        if (c.id >= 0) {
            EXPECT_EQ(CSsMessage::ButtonToKeyPosition(c.id), c.position);
        }
    }
    // Ids without a position; a position without a button layer.
    for (int id : {-1, 4, 9, 11, 13, 15, 19, 25, 26}) EXPECT_EQ(CSsMessage::ButtonToKeyPosition(id), -1) << "id " << id;
    for (int position : {16, -1}) {
        POINT p{-5, -5};
        EXPECT_EQ(message->KeyPositionCentre(position, &p), 1);
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.y, 0);
    }
}

}  // namespace
