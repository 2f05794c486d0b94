; The title card: it fades in on layer 30, a title line glides in over it
; (layer 31, an eased path), it stays for three seconds (or
; until a click) and fades out; then the story.
    slotload 30, "TITLE", 0
    layerprop 30, 7, 0                    ; 7: the layer takes the picture's size
    layerpos 30, 0, 0
    slotload 31, "TITLELINE", 0           ; the title line on layer 31, in front
    layerprop 31, 4, 31
    layerprop 31, 7, 0
    layerprop 31, 3, 0x20
    layerpriority 31, 90
    layerpos 31, -560, 560
    transition 30, 6, 1000, 0             ; fade in
    trackwait 30, 0
    layeraction 31, 43, 0, 0, 4, -560, 560, 360, 560, 1200   ; glides in, easing out
    wait 3000
    transition 30, 7, 1000, 0             ; fade out; hidden at its end
    transition 31, 7, 1000, 0
    trackwait 30, 0
    move "Story"
