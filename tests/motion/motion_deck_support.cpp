// The deck writer and runner of the two-dimensional flow tests, built into the
// motion test program as well.
#include "elements/flow2d/flow2d_deck_support.cpp"
