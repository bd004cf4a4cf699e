/*
 * Puts an animation into a label or takes it away. The old movie is detached first, so a later
 * failure leaves the label without one.
 */
#include "shared/ui/AnimationPlayer.h"

#include <QLabel>
#include <QMovie>

namespace {

// Removes the label's movie when this unit gave it.
void ClearMovie(QLabel *label)
{
    QMovie *old = label->movie();
    label->setMovie(nullptr);
    // Only a movie carrying this unit's parent and object name is deleted; another owner's movie
    // is merely detached. deleteLater waits for the event loop.
    if (old && old->parent() == label && old->objectName() == QLatin1String("aviResource"))
        old->deleteLater();
}

} // namespace

bool LoadAviResource(QLabel *Animate, int Animation)
{
    if (!Animate)
        return false;
    try {
        ClearMovie(Animate);
        if (Animation == 0)
            return true;
        // The throw ends in the catch below, so the caller just gets false.
        if (!FindAnimationFolder())
            throw EAnimationError(QStringLiteral("Animations not loaded"));
        const QString file = AnimationFileName(Animation);
        if (file.isEmpty())
            return false;
        auto *movie = new QMovie(file, QByteArray(), Animate);
        movie->setObjectName(QStringLiteral("aviResource"));
        if (!movie->isValid()) {
            delete movie;
            return false;
        }
        Animate->setMovie(movie);
        return true;
    } catch (...) {
        return false;
    }
}
