#pragma once
// Suite parameter groups and parameters made from an adapter: shared by the
// suite's configuration-reading action and the program's configuration
// edition, so that both build a group the same way.
#include <memory>
#include <string>
#include <string_view>

#include "adapters/custom_adapter.h"
#include "suite/suite_api.h"

// Numbers and names of the two service parameters of every added group.
inline constexpr int kStateParameterNumber = 1001;
inline constexpr int kLinkParameterNumber = 1002;
inline constexpr std::string_view kStateParameterName = "Код состояния регистратора";
inline constexpr std::string_view kLinkParameterName = "Связь с устройством";

// The suite's value kind for a parameter Format, the value type for a
// VarType; -1 where the suite has none (the property is then not set).
int SuiteValueKind(int Format);
int SuiteValueType(int VarType);

// Sets name, number, index, unit link, hidden, scale, value kind and type.
void WriteSuiteParameter(ISuiteParameter& P, int Number, const std::string& Name, double Scale, bool Selected,
                         int VarType, int Format);
// The parameter's measures: the whole set through the measures interface when
// the suite offers one, else (only for Quantity > 1) one measure per unit.
void SetSuiteMeasures(ISuiteParameter& P, int Quantity, int UnitShown);
// One measure: unit U of the kind, its factor relative to DeviceUnit
// (DeviceRelativeFactor).
void CreateMeasure(ISuiteParameter& P, int U, int Kind, int DeviceUnit);
// A new parameter of the group, stored, with its measures.
std::shared_ptr<ISuiteParameter> CreateSuiteParameter(ISuiteParameterGroup& Group, int Number, const std::string& Name,
                                                      double Scale, bool Selected, int VarType, int Format,
                                                      int UnitShown, int Quantity);
// A new group at Position (its number too) with Name and Text, stored, with
// one parameter per row of the adapter (number = row; none without an
// adapter) and the two service parameters.
std::shared_ptr<ISuiteParameterGroup> AddSuiteGroup(ISuiteParameterGroups& Groups, const TParametersAdapter* A,
                                                    int Position, const std::string& Name, const std::string& Text);

// A device's groups are numbered by their places: every group's number is
// its position, so no two groups of a device share a number and the number
// says which adapter of the base the group stands for. Walks the groups in
// the suite's order and stores those whose number is not their position; a
// position another group took before it (groups written by another program)
// moves on to the next free one, so that the order stays and the numbers
// stay distinct.
void NumberGroupsByPosition(ISuiteParameterGroups& Groups);

// The keys the program writes into a group's text (the suite's reading
// action, the add and the edition); every other line is the suite's.
inline constexpr const char* kGroupAdapterCodeKey = "AdapterCode";
inline constexpr const char* kGroupNetAddressKey = "NET_ADR";
inline constexpr const char* kGroupSimKey = "SIM";
inline constexpr const char* kGroupCommentKey = "Comment";

// A group's text is "key=value" lines, each ended by CR LF. Sets the first
// line of Key (compared without regard to case) or appends one, as one line
// of valid UTF-8 (OneLine). A later line of any of the program's keys above,
// and a section line ("[…]", which a key=value text has none of), is
// dropped: an earlier program left such lines when it wrote a comment's line
// breaks as they were. Every other line stays.
std::string SetTextValue(std::string_view Text, std::string_view Key, std::string_view Value);
// The value of the first line of Key; empty when there is none.
std::string TextValue(std::string_view Text, std::string_view Key);
