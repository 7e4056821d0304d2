/*
 * Turns the numeric codes of an adapter parameter into the short texts and the icon shown for it,
 * with names taken from lookup functions. ParameterDetails combines the format and quantity texts,
 * while ParametersOf and ParameterCountOf give callers the table and a bounded count. No state is
 * kept between calls.
 */
#include "suite/ui/param_texts.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

#include "adapters/custom_adapter.h"
#include "adapters/unit_catalogue.h"
#include "suite/suite_edition.h"

namespace {
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

QString QuantityUnitText(int Kind, int Unit) {
  if (Kind == 0) return {};
  QString head = Q(QuantityName(Kind)) + QStringLiteral(" в ");
  // The " в " takes 3 of the 23 characters, so a name of 20 passes whole and one of 25 is cut to
  // its first 20. The unit's name is added afterwards and is not counted.
  if (head.size() > 23) head = Q(QuantityName(Kind)).left(20) + QStringLiteral(" в ");
  return head + Q(UnitName(Kind, Unit));
}

QString FormatKindText(int Format) {
  const std::string_view name = ParameterFormatText(Format);
  if (name.empty()) return {};
  return QStringLiteral(" (") + Q(name) + QStringLiteral(") ");
}

QString ScaleText(double Scale) { return QString::fromStdString(ScaleToText(Scale)); }

QString ScaleSuffix(double Scale) { return Scale == 1.0 ? QString() : QStringLiteral(" *") + ScaleText(Scale); }

QString ParameterDetails(const TAdapterParameter& P) {
  // The format text brings its own outer spaces, which separate it from the quantity; trimming
  // drops those left at the ends when one part is empty.
  return (FormatKindText(P.Format) + QuantityUnitText(P.Quantity, P.UnitShown)).trimmed();
}

QIcon ParameterStateIcon(bool Selected) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  if (Selected) {
    p.setPen(QPen(QColor(0, 128, 0), 2.2));
    p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
  } else {
    p.setPen(QPen(QColor(150, 150, 150), 2));
    p.drawLine(QPointF(4, 8), QPointF(12, 8));
  }
  return QIcon(pixmap);
}

const TParametersAdapter* ParametersOf(const TCustomAdapter& A) { return dynamic_cast<const TParametersAdapter*>(&A); }

int ParameterCountOf(const TParametersAdapter* A) {
  // The clamp bounds loops over the table even if ParamCount is negative or too large, and a null
  // from ParametersOf counts as 0.
  return A == nullptr ? 0 : std::clamp(A->ParamCount, 0, kMaxAdapterParameters);
}
