#pragma once
// How the binding and comparison windows show an adapter parameter: its
// quantity and unit, its kind of value, a scale other than 1, and an image
// for whether the controller reads it.
#include <QIcon>
#include <QString>

struct TAdapterParameter;
class TCustomAdapter;
class TParametersAdapter;

// "" for kind 0; else the kind's name and " в " (at most 23 characters
// together), then the unit's name.
QString QuantityUnitText(int Kind, int Unit);
// " (интегральное) " and the like; "" for a kind of value without a name.
QString FormatKindText(int Format);
// " *0.5" for a scale other than 1, else "".
QString ScaleSuffix(double Scale);
// The scale whole (ScaleToText).
QString ScaleText(double Scale);
// The kind of value and the quantity of a parameter, as one text.
QString ParameterDetails(const TAdapterParameter& P);
// A tick for a parameter the controller reads, a grey dash for one it skips.
QIcon ParameterStateIcon(bool Selected);
// The adapter's parameter table; nullptr for an adapter without one.
const TParametersAdapter* ParametersOf(const TCustomAdapter& A);
int ParameterCountOf(const TParametersAdapter* A);
