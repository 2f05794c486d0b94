; After a saved game was loaded: the screen still shows the last capture
; (layer 1022) while the restored scene waits to be shown; a cross-fade of
; the whole screen brings the scene and its page back, then the story goes
; on where it was saved.
    scenetransition 0, 6, 600, 0
    moveret
