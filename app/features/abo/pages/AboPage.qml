import QtQuick
import QtQuick.Controls
import Marlowfen

// Stands in for the ABO home page until it is built: plain links to the happiness test, the seven plates and the
// team todo lists.
PlaceholderPage {
    id: home
    objectName: "aboPage"
    heading: "ABO"

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 48
        spacing: 4
        Repeater {
            model: [
                { key: "Happy", text: AppStrings.happyTest },
                { key: "StoryNote", text: AppStrings.aboMenuStory },
                { key: "Goal", text: AppStrings.aboMenuGoal },
                { key: "Strategy", text: AppStrings.aboMenuStrategy },
                { key: "Abo12", text: AppStrings.aboMenuAbo12 },
                { key: "Results", text: AppStrings.aboMenuResult },
                { key: "Todo", text: AppStrings.aboMenuTodo },
                { key: "Wisdom", text: AppStrings.aboMenuWisdom },
                { key: "TeamTodo", text: AppStrings.teamTodo }
            ]
            delegate: ToolButton {
                required property var modelData
                objectName: "aboLink_" + modelData.key
                text: modelData.text
                font.underline: true
                onClicked: {
                    if (modelData.key === "Happy")
                        PageNavigation.pushFullScreenPage(home, "HappyTestPage", { reloadDashboardOnClose: true })
                    else if (modelData.key === "TeamTodo")
                        PageNavigation.pushFullScreenPage(home, "TeamTodoPage", { embedded: false })
                    else
                        AppRouter.push("/abo/" + modelData.key)
                }
            }
        }
    }
}
