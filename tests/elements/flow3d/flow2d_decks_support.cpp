// The decks of the two-dimensional element tests, built into this test
// program too: the slab test below compares a run of hexahedra with a run of
// quadrilaterals on the same plane problem.
#include "elements/flow2d/flow2d_deck_support.cpp"
