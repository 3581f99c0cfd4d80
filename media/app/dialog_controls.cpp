/*
 * Passes the whole edited text to the caller's rule and answers Acceptable or Invalid, never
 * Intermediate.
 */
#include "media/app/dialog_controls.h"

namespace media {

RuleValidator::RuleValidator(std::function<bool(QStringView)> rule, QObject* parent)
    : QValidator(parent), rule_(std::move(rule)) {}

QValidator::State RuleValidator::validate(QString& input, int&) const {
    return rule_(input) ? Acceptable : Invalid;
}

}  // namespace media
