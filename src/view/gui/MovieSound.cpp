/*
 * Wraps a lazily made QSoundEffect in a play/stop function that asks for the file name anew at
 * each start.
 */
#include "view/gui/MovieSound.h"

#include <QObject>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

std::function<void(bool play)> MakeMovieSoundSink(QObject& owner,
                                                  std::function<std::string()> soundFile)
{
    // Both pointers clear themselves when their object dies. Deleting the owner deletes its child
    // effect too, after which a call to the sink does nothing.
    QPointer<QObject> parent(&owner);
    QPointer<QSoundEffect> effect;
    return [parent, effect, soundFile = std::move(soundFile)](bool play) mutable {
        if (!play) {
            if (effect)
                effect->stop();
            return;
        }
        const std::string file = soundFile ? soundFile() : std::string();
        if (file.empty() || !parent)
            return;
        const QUrl source = QUrl::fromLocalFile(QString::fromStdString(file));
        if (!effect)
            effect = new QSoundEffect(parent.data());
        if (effect->source() != source)
            effect->setSource(source);
        // A sound still playing is not interrupted.
        if (!effect->isPlaying())
            effect->play();
    };
}
