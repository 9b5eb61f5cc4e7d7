import QtQml

// Builds the heavy content of the fader delegates one delegate at a time, so that a
// strip of two hundred channels never freezes the window: the faders in sight first,
// the rest after them. A delegate registers once its place in the strip is known and
// is granted its turn by `grant()`, inside a timed event-loop turn; it reports
// `finished()` when its content is built.
// While the strip scrolls nothing new starts; when it stops, the pending delegates are
// sorted again by what is in sight now.
QtObject {
    id: queue
    // false: every delegate builds its content as soon as it is made (the comparison
    // the speed check makes)
    property bool queued: true
    // true while the strip scrolls
    property bool paused: false
    // the delegate whose content is being built, or null
    property var loading: null
    property var high: []
    property var low: []
    // delegates still waiting, either queue
    readonly property int pending: high.length + low.length

    // A delegate asks for its turn; inSight puts it in the high-priority queue.
    function register(delegate, inSight) {
        if (!delegate || delegate.loadGranted || delegate === loading)
            return
        if (!queued)
            return
        remove(delegate)
        if (inSight)
            high = high.concat([delegate])
        else
            low = low.concat([delegate])
        next()
    }
    // A delegate that goes away leaves the queues.
    function remove(delegate) {
        high = high.filter(function (d) { return d !== delegate })
        low = low.filter(function (d) { return d !== delegate })
        if (loading === delegate) {
            loading = null
            next()
        }
    }
    // The delegate in turn has built its content: the next one starts.
    function finished(delegate) {
        if (loading === delegate)
            loading = null
        next()
    }
    function next() {
        if (paused || loading !== null)
            return
        var delegate = null
        if (high.length > 0) {
            delegate = high[0]
            high = high.slice(1)
        } else if (low.length > 0) {
            delegate = low[0]
            low = low.slice(1)
        }
        if (!delegate)
            return
        loading = delegate
        if (!inTurn)
            turn.restart()
    }
    // Delegates are built in event-loop turns: one after another while the turn has
    // used less than turnBudgetMs, so the window keeps drawing and answering between
    // two turns.
    property int turnBudgetMs: 4
    property bool inTurn: false
    property Timer turn: Timer {
        interval: 0
        onTriggered: {
            var started = Date.now()
            queue.inTurn = true
            while (queue.loading !== null && !queue.paused && Date.now() - started < queue.turnBudgetMs) {
                var delegate = queue.loading
                delegate.grant()
                // a delegate whose content is not there yet ends the turn
                if (queue.loading === delegate)
                    break
            }
            queue.inTurn = false
            if (queue.loading !== null && !queue.loading.loadGranted && !queue.paused)
                queue.turn.restart()
        }
    }
    function clear() {
        high = []
        low = []
    }
    // Scrolling stopped: what waits is sorted again by what is in sight now.
    function resort() {
        var all = high.concat(low)
        high = all.filter(function (d) { return d.inSight() })
        low = all.filter(function (d) { return !d.inSight() })
        // a turn that a scroll held back goes on
        if (loading !== null && !loading.loadGranted)
            turn.restart()
        else
            next()
    }
    onPausedChanged: { if (!paused) resort() }
}
