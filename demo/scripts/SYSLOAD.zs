; After a saved game was loaded: the screen still shows the last capture
; (layer 1022) while the restored scene waits, hidden, behind its own
; capture (slot 49, layer 1023). The window comes back as it was saved,
; with the speaker's face when it had one; the capture of the scene fades
; in over the old screen, then the scene's own layers take its place with
; their effects going on (a scene transition would stop them), and the
; story goes on where it was saved.
    winrestore 0
    transition 1023, 6, 600, 0
    trackwait 1023, 0
    endbanktransition 0
    moveret
