// SPDX-License-Identifier: MIT
#include "gadgetjson.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaProperty>

namespace GadgetJson {

// Walks a value recursively, so records nested in a gadget's properties or in a variant list
// follow the same rules. The first matching branch wins, and whatever is neither gadget,
// QVariantList nor QDateTime falls to Qt's own conversion.
QJsonValue toJson(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (const QMetaObject *meta = type.metaObject(); meta && type.flags().testFlag(QMetaType::IsGadget)) {
        QJsonObject object;
        for (int index = 0; index < meta->propertyCount(); ++index) {
            const QMetaProperty property = meta->property(index);
            object.insert(QString::fromLatin1(property.name()), toJson(property.readOnGadget(value.constData())));
        }
        return object;
    }
    // Just the exact type QVariantList matches; a property of another list type goes to the
    // fallback below.
    if (type == QMetaType::fromType<QVariantList>()) {
        QJsonArray array;
        for (const QVariant &item : value.toList())
            array.append(toJson(item));
        return array;
    }
    if (type == QMetaType::fromType<QDateTime>())
        return value.toDateTime().toString(Qt::ISODateWithMs);
    return QJsonValue::fromVariant(value);
}

} // namespace GadgetJson
