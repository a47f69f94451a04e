// The deck writer and runner of the hexahedral tests, built into the motion
// test program as well.
#include "elements/flow3d/hex_deck_support.cpp"
