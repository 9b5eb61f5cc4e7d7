import QtQuick

// A picture scaled into its box without distortion, smoothly and asynchronously.
Image {
    fillMode: Image.PreserveAspectFit
    smooth: true
    mipmap: true
    asynchronous: true
    sourceSize.width: width > 0 ? width : undefined
    sourceSize.height: height > 0 ? height : undefined
}
