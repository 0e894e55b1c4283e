/* The packed page, linked into the executable. */
    .section .rodata
    .global velka_page_bundle_start
    .global velka_page_bundle_end
    .balign 16
velka_page_bundle_start:
    .incbin VELKA_PAGE_BUNDLE
velka_page_bundle_end:
    .byte 0
    .section .note.GNU-stack,"",@progbits
