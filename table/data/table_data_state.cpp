// Every mutable global of the table data library, with its start value, and
// table_data_reset_state, which puts each back to it. The scratch that one file keeps between
// calls (the build's array capacities, the mask scan's edge lists, the layout file read last, the
// refusal reasons) is declared in that file.
#include <cstdlib>

#include "platform/diagnostics.h"
#include "platform/library_state.h"
#include "table/data/internal/build.h"
#include "table/data/internal/build_parts.h"
#include "table/data/internal/layout.h"
#include "table/data/internal/masks.h"
#include "table/data/internal/spline.h"
#include "table/data/internal/surfaces.h"
#include "table/data/table_data.h"

namespace {

int32_t table_default_glow_setting() { return 0; }
int32_t table_default_table_choice() { return 0; }
int32_t table_default_texturing_setting() { return 0; }
int32_t table_default_details_setting() { return 1; }

const TableImports table_default_imports = {.glow_setting = table_default_glow_setting,
                                            .table_choice = table_default_table_choice,
                                            .print = plat_print,
                                            .texturing_setting = table_default_texturing_setting,
                                            .details_setting = table_default_details_setting,
                                            .best_score = nullptr,
                                            .picture_decoded = nullptr};

}  // namespace

// ---- The catalogue (table_data.h) ---------------------------------------------------------------
VELLORAN_STATE(table_data) int table_count = 0;
VELLORAN_STATE(table_data) char* table_names[TABLE_FOLDER_CAPACITY];
VELLORAN_STATE(table_data) int table_numbers[TABLE_FOLDER_CAPACITY];
VELLORAN_STATE(table_data) TableRecord table_records[TABLE_FOLDER_CAPACITY];
VELLORAN_STATE(table_data) int table_path_flags[TABLE_FOLDER_CAPACITY][TABLE_PATH_COUNT];
VELLORAN_STATE(table_data) TableLayerSlot table_layer_slots[TABLE_SLOT_COUNT];
VELLORAN_STATE(table_data) TableLightMap table_light_maps[TABLE_SLOT_COUNT];
VELLORAN_STATE(table_data) char table_cache_path[1024] = "";
VELLORAN_STATE(table_data) char table_record_problem[128];  // catalogue.cpp
VELLORAN_STATE(table_data) char table_index_problem[160];   // index_file.cpp

// ---- The layout file read last (table_data.h, layout.h) -----------------------------------------
VELLORAN_STATE(table_data) LayoutShape table_layout_shapes[TABLE_SHAPE_CAPACITY];
VELLORAN_STATE(table_data) int table_layout_shape_count = 0;
VELLORAN_STATE(table_data) LayoutPost table_layout_posts[TABLE_POST_COUNT];
VELLORAN_STATE(table_data) LayoutPost table_zone_post_list[TABLE_POST_COUNT];
VELLORAN_STATE(table_data) LayoutPeg table_layout_pegs[TABLE_PEG_CAPACITY];
VELLORAN_STATE(table_data) int table_layout_peg_count = 0;
VELLORAN_STATE(table_data) LayoutBlock table_layout_blocks[TABLE_BLOCK_COUNT];
VELLORAN_STATE(table_data) RubberWallLine table_rubber_walls[TABLE_RUBBER_WALL_COUNT];
VELLORAN_STATE(table_data) LayoutSegment table_layout_segments[TABLE_SEGMENT_COUNT];
// layout.cpp: the file's bytes and why it was refused.
VELLORAN_STATE(table_data) uint8_t table_file_bytes[TABLE_V2_FILE_SIZE];
VELLORAN_STATE(table_data) char table_layout_reason[160];

// ---- The geometry build's work arrays and builder state (table_data.h, build.h) -----------------
VELLORAN_STATE(table_data) BuildVertex* table_build_vertices = nullptr;
VELLORAN_STATE(table_data) BuildFace* table_build_faces = nullptr;
VELLORAN_STATE(table_data) BuildTexcoord* table_build_texcoords = nullptr;
VELLORAN_STATE(table_data) int table_build_vertex_count = 0;
VELLORAN_STATE(table_data) int table_build_face_count = 0;
VELLORAN_STATE(table_data) int table_build_texcoord_count = 0;
VELLORAN_STATE(table_data) bool table_build_overflow = false;
// build.cpp: how far each work array has grown.
VELLORAN_STATE(table_data) int table_vertex_capacity = 0;
VELLORAN_STATE(table_data) int table_face_capacity = 0;
VELLORAN_STATE(table_data) int table_texcoord_capacity = 0;

VELLORAN_STATE(table_data) int table_build_group = 0;
VELLORAN_STATE(table_data) int table_wall_style = 0;
VELLORAN_STATE(table_data) float table_wall_height = -35.0f;
VELLORAN_STATE(table_data) float table_height_factor = 1.0f;
VELLORAN_STATE(table_data) float table_height_scale = 1.4f;
VELLORAN_STATE(table_data) float table_softening_radius = 75.0f;
VELLORAN_STATE(table_data) int table_texcoord_mode = 1;
VELLORAN_STATE(table_data) int table_detail = 1;
VELLORAN_STATE(table_data) int table_object_tag = 0;
VELLORAN_STATE(table_data) float table_peg_drop = 6.0f;
VELLORAN_STATE(table_data) int table_translucent_ramps = 0;

// ---- The parts and the gates (build_parts.h, table_data.h) --------------------------------------
VELLORAN_STATE(table_data) int table_part_vertex_base = 0;
VELLORAN_STATE(table_data) int table_part_texcoord_base = 0;
static_assert(TABLE_SEGMENT_COUNT == 8);
VELLORAN_STATE(table_data)
MeshObject table_segment_meshes[TABLE_SEGMENT_COUNT] = {
    // Gates never built.
    MESH_EMPTY, MESH_EMPTY, MESH_EMPTY, MESH_EMPTY, MESH_EMPTY, MESH_EMPTY, MESH_EMPTY, MESH_EMPTY,
};

// ---- The spline and the outline with its triangles (table_data.h, surfaces.h) -------------------
VELLORAN_STATE(table_data) SplinePoint table_spline_points[TABLE_SPLINE_POINT_CAPACITY];
VELLORAN_STATE(table_data) int table_spline_point_count = 0;
VELLORAN_STATE(table_data) Vector3 table_outline[TABLE_OUTLINE_CAPACITY];
VELLORAN_STATE(table_data) int table_outline_count = 0;
VELLORAN_STATE(table_data) TriangleRecord table_outline_triangles[TABLE_TRIANGLE_CAPACITY];
VELLORAN_STATE(table_data) int table_outline_triangle_count = 0;
// surfaces.cpp: the outline's points as mesh vertices.
VELLORAN_STATE(table_data) MeshVertex table_outline_vertices[TABLE_OUTLINE_CAPACITY];

// ---- The row scan of the masks (masks.h, and masks.cpp's edge lists) ----------------------------
VELLORAN_STATE(table_data) RowCrossing table_row_crossings[TABLE_CROSSING_CAPACITY];
VELLORAN_STATE(table_data) int table_row_crossing_count = 0;
VELLORAN_STATE(table_data) int table_first_written_row = TABLE_PLAYFIELD_HEIGHT;
VELLORAN_STATE(table_data) int table_last_written_row = -1;
VELLORAN_STATE(table_data) int table_edge_first_row[TABLE_SPLINE_POINT_CAPACITY];
VELLORAN_STATE(table_data) int table_edge_last_row[TABLE_SPLINE_POINT_CAPACITY];
VELLORAN_STATE(table_data) int table_edges_by_first_row[TABLE_SPLINE_POINT_CAPACITY];
VELLORAN_STATE(table_data) int table_first_row_start[TABLE_PLAYFIELD_HEIGHT + 1];
VELLORAN_STATE(table_data) int table_row_fill_position[TABLE_PLAYFIELD_HEIGHT];
VELLORAN_STATE(table_data) int table_active_edges[2][TABLE_SPLINE_POINT_CAPACITY];
VELLORAN_STATE(table_data) float table_span_squared_distances[TABLE_PLAYFIELD_WIDTH];

// ---- What the game hands in (table_data.h) ------------------------------------------------------
VELLORAN_STATE(table_data) TableImports table_imports = table_default_imports;

VELLORAN_STATE_START(table_data);

void table_reset_imports() { table_data_state_start.restore(table_imports); }

void table_data_reset_state() {
  table_free_catalogue();  // the names and titles
  for (TableLightMap& map : table_light_maps) {
    std::free(map.lights_pixels);
    std::free(map.glow_map);
  }
  table_free_build_arrays();
  table_free_segment_meshes();
  table_data_state_start.restore_all();
}
