// The deck writers and runners of the element tests, built into this test
// program too: the verification runs are decks of the same structured meshes.
#include "elements/flow2d/flow2d_deck_support.cpp"
#include "elements/flow3d/deck3d_support.cpp"
#include "elements/flow3d/hex_deck_support.cpp"
