/* A sound sink for tests that stops answering: the first time it is handed
 * samples to play, it blocks for good, ignoring every request to unblock. A
 * pipeline holding it can no longer change state, seek or stop, as happens
 * with a driver or element that hangs. It is found only where a test points
 * GST_PLUGIN_PATH at its folder; there its high rank makes the automatic
 * sound sink choose it. */
#include <gst/base/gstbasesink.h>
#include <gst/gst.h>

typedef struct
{
    GstBaseSink parent;
} KavroStallSink;

typedef struct
{
    GstBaseSinkClass parent_class;
} KavroStallSinkClass;

G_DEFINE_TYPE(KavroStallSink, kavro_stall_sink, GST_TYPE_BASE_SINK)

static GstStaticPadTemplate sink_template
    = GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-raw"));

static GstFlowReturn kavro_stall_sink_render(GstBaseSink *sink, GstBuffer *buffer)
{
    (void)sink;
    (void)buffer;
    for (;;)
        g_usleep(G_USEC_PER_SEC);
    return GST_FLOW_OK;
}

static void kavro_stall_sink_class_init(KavroStallSinkClass *klass)
{
    GstElementClass *element_class = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_set_static_metadata(element_class, "Stalling sound sink", "Sink/Audio",
                                          "Blocks for good on its first samples", "Kavro tests");
    GST_BASE_SINK_CLASS(klass)->render = kavro_stall_sink_render;
}

static void kavro_stall_sink_init(KavroStallSink *sink)
{
    gst_base_sink_set_sync(GST_BASE_SINK(sink), TRUE);
}

static gboolean plugin_init(GstPlugin *plugin)
{
    return gst_element_register(plugin, "kavrostallsink", GST_RANK_PRIMARY + 100, kavro_stall_sink_get_type());
}

#define PACKAGE "kavro-tests"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, kavrostall, "A sound sink that stops answering",
                  plugin_init, "1.0", "LGPL", PACKAGE, "https://example.invalid/")
