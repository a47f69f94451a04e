// The deck writer and runner of the two-dimensional element tests, built into
// this test program as well.
#include "elements/flow2d/flow2d_deck_support.cpp"
