import QtQuick

// The body of a drawn controller: a rounded shape with a 1 px rim. Everything
// placed inside it is positioned from its top-left corner.
Rectangle {
    id: body

    // How far the shadow reaches below the body, so that it shows at all.
    readonly property int shadowDrop: 6

    component BodyShadow: Rectangle {
        z: -1
        x: 2
        y: 8
        width: body.width - 4
        height: body.height - 8 + body.shadowDrop
        radius: body.radius
        color: "#28000000"
    }

    border.width: 1

    BodyShadow {}
}
