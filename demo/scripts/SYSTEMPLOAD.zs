; After a snapshot of the system values was put back: the story goes on
; where the snapshot was taken.
    moveret
