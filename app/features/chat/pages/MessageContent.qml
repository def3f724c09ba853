import QtQuick
import Marlowfen

// The content inside a bubble, chosen by the view its message's kind asks for. Every text, source and colour
// comes from the model's content roles; this only draws and forwards taps.
Item {
    id: contentView

    required property var content
    required property string messageId
    required property bool outgoing
    // The widest the content may be inside its box.
    property real maxWidth: 240
    // The bubble's colour, for the rounded corners of pictures.
    property color groundColor: outgoing ? "#0694F5" : "#00FF00"

    signal imageTapped(string messageId)
    signal videoTapped(string messageId)
    // A long press on a picture or video, whose tap handler takes the press from the bubble below.
    signal held()

    readonly property string view: content && content.view ? content.view : "text"
    readonly property color textColor: content && content.textColour ? content.textColour : "black"
    readonly property color subtleColor: outgoing ? Qt.rgba(1, 1, 1, 0.7) : "#9E9E9E"

    objectName: "content_" + messageId
    implicitWidth: loader.item ? loader.item.implicitWidth : 0
    implicitHeight: loader.item ? loader.item.implicitHeight : 0
    width: implicitWidth
    height: implicitHeight

    function openStoryPhoto(index) {
        PageNavigation.pushFullScreenPage(contentView, "StoryPhotoViewerPage",
                                          { photos: content.photos, initialIndex: index, allowLocalFiles: false })
    }

    Loader {
        id: loader
        sourceComponent: {
            switch (contentView.view) {
            case "plainText": return plainView
            case "voice": return voiceView
            case "picture": return pictureView
            case "video": return videoView
            case "lecture": return videoView
            case "happy": return happyView
            case "storyCard": return storyView
            case "shareCard": return shareView
            case "labelledShare": return labelledView
            case "file": return fileView
            default: return textView
            }
        }
    }

    Component {
        id: textView
        Item {
            objectName: "contentText_" + contentView.messageId
            implicitWidth: main.width
            implicitHeight: main.height
            // The incoming text's shadow: a black copy 0.6 px to the right and down, without blur.
            Text {
                objectName: "contentTextShadow_" + contentView.messageId
                visible: contentView.content.shadow === true
                x: 0.6
                y: 0.6
                width: main.width
                text: main.text
                textFormat: Text.StyledText
                wrapMode: Text.Wrap
                color: "black"
                font.pointSize: 15
            }
            Text {
                id: main
                objectName: "bubbleText_" + contentView.messageId
                width: Math.min(implicitWidth, contentView.maxWidth)
                text: contentView.content.richText || ""
                textFormat: Text.StyledText
                wrapMode: Text.Wrap
                color: contentView.textColor
                font.pointSize: 15
            }
        }
    }

    Component {
        id: plainView
        Text {
            objectName: "contentPlain_" + contentView.messageId
            width: Math.min(implicitWidth, contentView.maxWidth)
            text: contentView.content.plain || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: contentView.textColor
            font.pointSize: 15
        }
    }

    Component {
        id: voiceView
        Row {
            objectName: "contentVoice_" + contentView.messageId
            spacing: 8
            ChatContentIcon {
                anchors.verticalCenter: parent.verticalCenter
                kind: "wave"
                size: 20
                color: contentView.outgoing ? "white" : "#607D8B"
            }
            Text {
                objectName: "contentVoiceText_" + contentView.messageId
                anchors.verticalCenter: parent.verticalCenter
                text: contentView.content.voiceText || ""
                textFormat: Text.PlainText
                color: contentView.textColor
                font.pointSize: 15
            }
        }
    }

    // The grey box of a picture that cannot be shown.
    Component {
        id: brokenBox
        Rectangle {
            objectName: "contentBroken"
            color: "#BDBDBD"
            BrokenPictureIcon { anchors.centerIn: parent; size: 36; color: "white" }
        }
    }

    Component {
        id: pictureView
        Item {
            id: picture
            objectName: "contentPicture_" + contentView.messageId
            readonly property string local: contentView.content.localFile || ""
            readonly property string remote: contentView.content.remote || ""
            readonly property Item shown: local !== "" ? localImage : remoteLoader.item
            readonly property bool ready: shown !== null && shown.status === Image.Ready
            readonly property bool broken: (local === "" && remote === "")
                                           || (shown !== null && shown.status === Image.Error)
            readonly property real aspect: {
                const image = local !== "" ? localImage : (remoteLoader.item ? remoteLoader.item.imageItem : null)
                return image && image.implicitHeight > 0 ? image.implicitWidth / image.implicitHeight : 1
            }
            implicitHeight: 120
            implicitWidth: broken ? 180 : (ready ? Math.min(240, 120 * aspect) : 120)
            clip: true

            Image {
                id: localImage
                objectName: "contentPictureLocal_" + contentView.messageId
                visible: picture.local !== "" && status !== Image.Error
                anchors.fill: parent
                source: picture.local
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
                sourceSize: Qt.size(-1, 360)
            }
            Loader {
                id: remoteLoader
                active: picture.local === "" && picture.remote !== ""
                anchors.fill: parent
                sourceComponent: CachedNetImage {
                    objectName: "contentPictureRemote_" + contentView.messageId
                    url: picture.remote
                    cacheWidth: 720
                    fit: Image.PreserveAspectCrop
                    errorBuilder: brokenBox
                }
            }
            Loader {
                anchors.fill: parent
                active: picture.local !== "" && localImage.status === Image.Error
                        || picture.local === "" && picture.remote === ""
                sourceComponent: brokenBox
            }
            CornerMask { anchors.fill: parent; radius: 10; color: contentView.groundColor }
            TapHandler {
                onTapped: contentView.imageTapped(contentView.messageId)
                onLongPressed: contentView.held()
            }
        }
    }

    // The thumbnail of a video or lecture with its icon and duration badge.
    Component {
        id: thumbnail
        Item {
            id: thumb
            readonly property bool lecture: contentView.view === "lecture"
            readonly property string local: contentView.content.thumbLocal || ""
            readonly property string remote: contentView.content.thumbRemote || ""
            readonly property Item shown: local !== "" ? localThumb : remoteThumb.item
            readonly property bool failed: (local === "" && remote === "")
                                           || (shown !== null && shown.status === Image.Error)
            objectName: "contentThumb_" + contentView.messageId
            width: lecture ? 120 : 80
            height: lecture ? 90 : 60
            implicitWidth: width
            implicitHeight: height
            clip: true

            Image {
                id: localThumb
                visible: thumb.local !== ""
                anchors.fill: parent
                source: thumb.local
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
            }
            Loader {
                id: remoteThumb
                active: thumb.local === "" && thumb.remote !== ""
                anchors.fill: parent
                sourceComponent: CachedNetImage {
                    url: thumb.remote
                    cacheWidth: 480
                    fit: Image.PreserveAspectCrop
                    errorBuilder: Component {
                        Rectangle { color: "#BDBDBD" }
                    }
                }
            }
            Rectangle {
                objectName: "contentThumbFailed_" + contentView.messageId
                visible: thumb.failed
                anchors.fill: parent
                color: "#BDBDBD"
                ChatContentIcon { anchors.centerIn: parent; kind: "playOutline"; size: 26; color: "white" }
            }
            ChatContentIcon {
                objectName: "contentThumbIcon_" + contentView.messageId
                visible: !thumb.failed
                anchors.centerIn: parent
                kind: contentView.content.expired ? "playStruck" : "playCircle"
                size: 28
                color: Qt.rgba(1, 1, 1, 0.85)
            }
            Rectangle {
                objectName: "contentDuration_" + contentView.messageId
                visible: (contentView.content.duration || "") !== ""
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 4
                width: durationText.implicitWidth + 6
                height: durationText.implicitHeight + 2
                radius: 4
                color: Qt.rgba(0, 0, 0, 0.54)
                Text {
                    id: durationText
                    anchors.centerIn: parent
                    text: (contentView.content.duration || "") + "\""
                    textFormat: Text.PlainText
                    color: "white"
                    font.pointSize: 10
                }
            }
            CornerMask { anchors.fill: parent; radius: 10; color: contentView.groundColor }
        }
    }

    Component {
        id: validityLine
        Text {
            objectName: "contentValidity_" + contentView.messageId
            text: contentView.content.validityText || ""
            textFormat: Text.PlainText
            color: contentView.content.expired ? contentView.subtleColor
                                               : (contentView.outgoing ? "white" : "#4888F9")
            font.pointSize: 11
        }
    }

    Component {
        id: videoView
        Item {
            id: video
            readonly property bool lecture: contentView.view === "lecture"
            objectName: "contentVideo_" + contentView.messageId
            implicitWidth: contentView.content.hasThumb ? withThumb.implicitWidth : box.width
            implicitHeight: contentView.content.hasThumb ? withThumb.implicitHeight : box.height

            Column {
                id: withThumb
                visible: contentView.content.hasThumb === true
                spacing: 4
                Row {
                    visible: video.lecture
                    spacing: 4
                    ChatContentIcon {
                        kind: "school"
                        size: 14
                        color: contentView.content.expired ? contentView.subtleColor
                                                           : (contentView.outgoing ? "white" : "#4888F9")
                    }
                    Text {
                        objectName: "contentLectureTitle_" + contentView.messageId
                        width: Math.min(implicitWidth, 100)
                        text: contentView.content.title || ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: contentView.textColor
                        font.pointSize: 12
                        font.weight: Font.DemiBold
                    }
                }
                Loader {
                    active: contentView.content.hasThumb === true
                    sourceComponent: thumbnail
                }
                Loader {
                    active: video.lecture
                    visible: active
                    sourceComponent: validityLine
                }
            }

            Rectangle {
                id: box
                objectName: "contentVideoBox_" + contentView.messageId
                visible: contentView.content.hasThumb !== true
                width: 200
                height: boxColumn.implicitHeight + 24
                radius: 10
                color: Qt.rgba(0, 0, 0, 0.06)
                Column {
                    id: boxColumn
                    x: 12
                    y: 12
                    spacing: 6
                    ChatContentIcon {
                        objectName: "contentVideoBoxIcon_" + contentView.messageId
                        kind: contentView.content.expired ? "playStruck" : (video.lecture ? "school" : "playOutline")
                        size: 44
                        color: contentView.outgoing ? "white" : "#607D8B"
                    }
                    Text {
                        text: contentView.content.boxLabel || ""
                        textFormat: Text.PlainText
                        color: contentView.subtleColor
                        font.pointSize: 12
                    }
                    Loader {
                        active: video.lecture
                        visible: active
                        sourceComponent: validityLine
                    }
                }
            }

            TapHandler {
                onTapped: contentView.videoTapped(contentView.messageId)
                onLongPressed: contentView.held()
            }
        }
    }

    Component {
        id: happyView
        Rectangle {
            objectName: "contentHappy_" + contentView.messageId
            implicitWidth: 200
            implicitHeight: happyColumn.implicitHeight + 12
            color: "#5CC8E5"
            Column {
                id: happyColumn
                y: 6
                width: parent.width
                spacing: 0
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: AppStrings.happyIndex
                    color: "black"
                    font.pointSize: 13
                }
                Rectangle { width: parent.width; height: 1; color: "#4888F9" }
                Item { width: 1; height: 6 }
                Column {
                    width: parent.width
                    spacing: 10
                    Repeater {
                        model: 3
                        Row {
                            id: ringRow
                            required property int index
                            x: 4
                            spacing: 4
                            Repeater {
                                model: 3
                                LoopRing {
                                    required property int index
                                    readonly property var ring: contentView.content.rings[ringRow.index * 3 + index]
                                    objectName: "contentRing_" + (ringRow.index * 3 + index)
                                    width: (200 - 8 - 8) / 3
                                    label: ring.label
                                    value: ring.value
                                    color: ring.colour
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: storyView
        Column {
            id: story
            objectName: "contentStory_" + contentView.messageId
            readonly property var photos: contentView.content.photoUrls || []
            width: Math.min(240, Math.max(timeText.implicitWidth, grid.visible ? grid.width : 0,
                                          contentText.implicitWidth))
            spacing: 0
            Text {
                id: timeText
                visible: (contentView.content.storyTime || "") !== ""
                text: contentView.content.storyTime || ""
                textFormat: Text.PlainText
                color: Qt.rgba(contentView.textColor.r, contentView.textColor.g, contentView.textColor.b, 0.6)
                font.pointSize: 11
            }
            Item { visible: timeText.visible && story.photos.length > 0; width: 1; height: 4 }
            Flow {
                id: grid
                objectName: "contentStoryGrid_" + contentView.messageId
                visible: story.photos.length > 0
                // Three 66 px tiles and their gaps fit the 240 px column.
                width: story.photos.length === 1 ? 100 : Math.min(3, story.photos.length) * 70 - 4
                spacing: 4
                Repeater {
                    model: story.photos
                    Item {
                        id: tile
                        required property int index
                        required property string modelData
                        readonly property real side: story.photos.length === 1 ? 100 : 66
                        objectName: "contentStoryPhoto_" + index
                        width: side
                        height: side
                        clip: true
                        CachedNetImage {
                            anchors.fill: parent
                            url: tile.modelData
                            cacheWidth: story.photos.length === 1 ? 300 : 200
                            fit: Image.PreserveAspectCrop
                            errorBuilder: Component {
                                Rectangle {
                                    color: "#EEEEEE"
                                    BrokenPictureIcon {
                                        anchors.centerIn: parent
                                        size: story.photos.length === 1 ? 24 : 18
                                        color: "#9E9E9E"
                                    }
                                }
                            }
                        }
                        CornerMask { anchors.fill: parent; radius: 6; color: contentView.groundColor }
                        TapHandler { onTapped: contentView.openStoryPhoto(tile.index) }
                    }
                }
            }
            Item { visible: contentText.visible; width: 1; height: 6 }
            Text {
                id: contentText
                visible: text !== ""
                width: Math.min(implicitWidth, 240)
                text: contentView.content.storyContent || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: contentView.textColor
                font.pointSize: 14
            }
        }
    }

    Component {
        id: shareView
        Rectangle {
            objectName: "contentShare_" + contentView.messageId
            implicitWidth: Math.min(220, Math.max(200, label.implicitWidth, phrase.implicitWidth) + 12)
            implicitHeight: shareColumn.implicitHeight + 6
            color: "#5CC8E5"
            Column {
                id: shareColumn
                y: 4
                width: parent.width
                Text {
                    id: label
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: contentView.content.typeLabel || ""
                    textFormat: Text.PlainText
                    color: "black"
                    font.pointSize: 13
                }
                Rectangle { width: parent.width; height: 1; color: "#4888F9" }
                Item { width: 1; height: 4 }
                Image {
                    objectName: "contentShareImage_" + contentView.messageId
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 200
                    height: 67
                    source: contentView.content.shareImage || ""
                    fillMode: Image.PreserveAspectFit
                }
                Item { width: 1; height: 5 }
                Text {
                    id: phrase
                    objectName: "contentSharePhrase_" + contentView.messageId
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, 208)
                    horizontalAlignment: Text.AlignHCenter
                    text: contentView.content.sharePhrase || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "black"
                    font.pointSize: 12
                }
            }
        }
    }

    Component {
        id: labelledView
        Column {
            objectName: "contentLabelled_" + contentView.messageId
            spacing: 4
            Rectangle {
                width: labelText.implicitWidth + 10
                height: labelText.implicitHeight + 4
                radius: 6
                color: contentView.outgoing ? Qt.rgba(1, 1, 1, 0.24) : Qt.rgba(0.13, 0.59, 0.95, 0.12)
                Text {
                    id: labelText
                    anchors.centerIn: parent
                    text: contentView.content.typeLabel || ""
                    textFormat: Text.PlainText
                    color: contentView.outgoing ? "white" : "#0D47A1"
                    font.pointSize: 11
                }
            }
            Text {
                width: Math.min(implicitWidth, 160)
                text: contentView.content.plain || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                color: contentView.textColor
                font.pointSize: 14
            }
        }
    }

    Component {
        id: fileView
        Row {
            objectName: "contentFile_" + contentView.messageId
            spacing: 8
            ChatContentIcon { kind: "file"; size: 20; color: "#9E9E9E" }
            Text {
                width: Math.min(implicitWidth, 180)
                text: contentView.content.plain || ""
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
                color: contentView.textColor
                font.pointSize: 14
            }
        }
    }
}
