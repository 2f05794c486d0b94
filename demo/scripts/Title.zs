; The title card: it fades in on layer 30, stays for three seconds (or
; until a click) and fades out; then the story.
    slotload 31, "TITLE", 0               ; slot 30 is the weather's
    layerprop 30, 7, 0                    ; 7: the layer takes the picture's size
    layerpos 30, 0, 0
    transition 30, 6, 1000, 0             ; fade in
    trackwait 30, 0
    wait 3000
    transition 30, 7, 1000, 0             ; fade out; hidden at its end
    trackwait 30, 0
    move "Story"
