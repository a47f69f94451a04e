// Checks of what the cards mean, made on the values after they are read
// (whatever the layout they were read by): switches outside their values,
// counts that cannot be, time functions that give no value, prescribed values
// that would not be enforced and free equations that no element builds.  Each
// refusal names the deck line, the card and the field, and stops the run, the
// check-only run included.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "input/input_data.hpp"

namespace flowfe {

class Units;
class Work;
struct Card;
struct Switches;

// The deck line lines[i] (0 when the table has no entry i), for the
// messages that name the card of a node, an element or a value.
long line_of(const std::vector<long>& lines, int i);
// "NAME = v IS NOT 0 OR 1" when `value` is none of `allowed`.
void check_switch(Units& units, const Card& card, std::string_view name, int value,
                  std::initializer_list<int> allowed);
// A count of the deck and the card that gives it, for the refusal of a count
// whose arrays do not fit in the work array.
struct CountField {
  std::string_view card;  // "BASIC DATA"
  long line = 0;
  std::string_view name;  // "NP"
  long long value = 0;
};
// Refuses the count when `words` more words past `lmax` do not fit in the
// `ntot` words of the work array.
void check_count_words(Units& units, std::int64_t lmax, std::int64_t ntot, std::int64_t words,
                       const CountField& count);
// WALLOC for `n` items of `kind` words (1 integer, 2 real) that `count` sizes:
// arrays that do not fit in the `ntot` words of the work array are refused
// naming the count, its card and line, and the words they need.
std::int64_t alloc_for_count(Units& units, std::int64_t& lmax, std::int64_t ntot, std::int64_t n,
                             int kind, const CountField& count, int iunit);
// Axisymmetric decks (INDAX = 1): no node at a negative radius x beyond the
// rounding of the radii (a millionth of the mesh's radial extent).
void check_axisymmetric_radius(Units& units, Work& work, const InputData& d);
// Axisymmetric flow decks: no node on the axis (radius 0 within the rounding
// of the radii) whose radial velocity (field 1) is free: the flow is
// symmetric about the axis, its radial velocity there 0, which the node card
// must prescribe (no element term holds it there); nor a prescribed value
// other than 0 for it there.
void check_axis_radial_velocity(Units& units, Work& work, const InputData& d);
// The switches and counts of the basic-data card (after the defaults).
void check_basic_card(Units& units, const Card& card, const Switches& sw, const InputData& d);
// The switches of the second control card (as read, before the defaults).
void check_control_card(Units& units, const Card& card, const Switches& sw, const InputData& d);
// The motion mode and the period its law divides by, on the element-group
// card (mode, element family, NSTAC and the motion cards read).
void check_motion(Units& units, const Card& card, const Switches& sw, const InputData& d);
// What the plane motion laws need of the whole deck at the first step: the
// prescribed values and nodes that mode 1's table and mode 3's profiles
// address, the file "CONST.TXT" for mode 5, and the node layout of the mode
// (rows of mode 2, blocks of mode 11: motion_layout.hpp).
void check_motion_deck(Units& units, Work& work, const Switches& sw, const InputData& d);
// Every time function used by a prescribed value has at least two points.
void check_used_time_functions(Units& units, Work& work, const InputData& d,
                               const std::vector<long>& zad_lines);
// No prescribed value on a free equation (it would not be enforced).
void check_prescribed_on_free(Units& units, Work& work, const InputData& d,
                              const std::vector<long>& zad_lines);
// No free equation that no element builds: a node of no element, or a free
// code on a field the plane elements of the deck do not build.
void check_equations_built(Units& units, Work& work, const Switches& sw, const InputData& d);

}  // namespace flowfe
