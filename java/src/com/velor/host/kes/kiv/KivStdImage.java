package com.velor.host.kes.kiv;

/**
 * The description of an image for {@link kesKiv#KIVCreateStdImage}. The library reads the fields by name, so an
 * obfuscator must keep them.
 *
 * <p>A size is {@code width | height << 16}, in pixels. A colour is {@code 0x00BBGGRR}, which is not the order of
 * {@code Color.getRGB}. The byte fields count as unsigned.
 */
public class KivStdImage {
    /** {@link kesKiv#KIV_IMAGE_PINPAD}, {@link kesKiv#KIV_IMAGE_OK_BOX} or {@link kesKiv#KIV_IMAGE_CAPTCHA}. */
    public byte kivImageType;
    /** An id of the caller's choice, from {@link kesKiv#KIV_FIRST_IMAGE_ID} to {@link kesKiv#KIV_LAST_IMAGE_ID}. */
    public int kivImageId;
    /** The size of the whole image. It must hold the logo, the borders and the buttons (three by four for a pad). */
    public int kivImageSize;
    /** The width of the frame's border. */
    public byte frameBorderWidth;
    /** The size of one button, without its border. */
    public int buttonSize;
    /** The width of a button's border. */
    public byte buttonBorderWidth;
    /** The applet's font selector. */
    public byte fontType;
    /** The length of the text that the applet draws. */
    public byte textLength;
    /** The colour of the image's background. */
    public int kivImageColor;
    /** The colour of the frame. */
    public int frameColor;
    /** The colour of the frame's border. */
    public int frameBorderColor;
    /** The colour of the buttons. */
    public int buttonColor;
    /** The colour of the buttons' borders and of the click effect. */
    public int buttonBorderColor;
    /** The colour of the text. */
    public int fontColor;
    /** The size of the logo, at most 21650 pixels; 0 for none. */
    public int logoSize;
    /** The logo's pixels, exactly three bytes each. Not read when {@link #logoSize} is 0. */
    public byte[] logoImageBuffer;

    /** Makes a description in which every field is 0. */
    public KivStdImage() {}
}
