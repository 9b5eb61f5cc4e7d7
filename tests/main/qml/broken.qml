import QtQuick

// A root object that cannot be created.
NoSuchType {
}
