; After a saved game was loaded: the screen still shows the last capture
; (layer 1022) while the restored scene waits, hidden, behind its own
; capture (slot 49, layer 1023). The window comes back as it was saved,
; with the speaker's face when it had one; the capture of the scene fades
; in over the old screen, then the scene's own layers take its place with
; their effects going on (a scene transition would stop them), and the
; story goes on where it was saved.
; A loaded story is in play again (the story set that once, at its start,
; and the load from the title or a return to it left play): saves, the
; quick save and the exit save work. The place loaded is the player's now:
; the exit save is written once the scene is back (set code 65), so that
; "つづきから" after a kill goes on from it.
    playstate 1
    winrestore 0
    transition 1023, 6, 600, 0
    trackwait 1023, 0
    endbanktransition 0
    sysset 65, 0, 0, 0, 0                 ; the exit save of the loaded story
    moveret
